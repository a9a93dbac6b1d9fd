// Internal to the chart: the lookup that keeps note insertion fast on long charts.
#pragma once

// Marks every list's lookup as stale; the next insertion into a list rebuilds it from the list.
// Called whenever notes are freed or re-timed outside set_note.
void forgetNoteIndex();
