// notes.mid from the disk into a chart. The reading itself is in midi_reader.cpp (file image to
// chart source); the chart builder turns the source into play lists.
#include "chart/midi.h"

#include <sys/stat.h>

#include <cstdio>

#include "chart/chart_builder.h"

int readMidiImage(const char* path, std::vector<unsigned char>& image)
{
    image.clear();
    FILE* file = fopen(path, "rb");
    struct stat info;
    if (file && (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))) {
        fclose(file);  // a folder or device named notes.mid is no file to read
        file = nullptr;
    }
    if (!file) {
        fprintf(stderr, "MIDI: open fail: %s\n", path);
        return -1;
    }
    long size = -1;
    if (fseek(file, 0, SEEK_END) == 0)
        size = ftell(file);
    fseek(file, 0, SEEK_SET);
    if (size <= 0) {
        fclose(file);
        return -1;
    }
    if (size > CHART_FILE_MAX_SIZE) {
        fclose(file);  // a real chart is well under a megabyte
        fprintf(stderr, "MIDI: file too large: %s\n", path);
        return -1;
    }
    image.resize((size_t)size);
    size_t got = fread(image.data(), 1, (size_t)size, file);
    fclose(file);
    if (got != (size_t)size) {
        image.clear();
        fprintf(stderr, "MIDI: truncated file: %s\n", path);
        return -1;
    }
    return 0;
}

void parseMidi(const unsigned char* data, long size)
{
    TChartSource source;
    TChartRules rules;
    parseMidiSource(data, size, rules, source);
    buildChart(source, rules, track);
}

int open_midi(const char* path)
{
    track.reset();
    std::vector<unsigned char> image;
    if (readMidiImage(path, image) != 0)
        return -1;
    parseMidi(image.data(), (long)image.size());
    return 0;
}
