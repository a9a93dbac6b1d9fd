// The name of the screen that is up, shown as the window title ("Chordvolt - Settings"). Screens
// nest by plain function calls, so a screen names itself for as long as its function runs and
// the screen it returns to gets its name back.
#pragma once

class TScreenName {
public:
    explicit TScreenName(const char* name);  // name is copied (cut at 47 characters)
    ~TScreenName();
    TScreenName(const TScreenName&) = delete;
    TScreenName& operator=(const TScreenName&) = delete;

    // Renames the screen while it runs (the song list names the folder it shows).
    void rename(const char* name);

private:
    char previous[48];
};

// The name of the screen that is up; "" before the first screen.
const char* currentScreenName();
