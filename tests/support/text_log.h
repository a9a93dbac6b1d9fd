// Records the texts the screens draw, with where and in which frame, so tests can read what a
// screen showed. A frame is counted by the scripted device's input reads (one per frame).
#pragma once
#include <string>
#include <vector>

class TScriptedBackend;

struct TDrawnText {
    int frame;
    std::string text;
    float x, y, size;
};

class TTextLog {
public:
    explicit TTextLog(TScriptedBackend* device);  // starts recording
    ~TTextLog();                                  // stops
    TTextLog(const TTextLog&) = delete;
    TTextLog& operator=(const TTextLog&) = delete;

    const std::vector<TDrawnText>& all() const;
    void clear();
    // Drawn in any frame so far.
    bool shown(const std::string& text) const;
    // The frame number of the last text drawn (-1 when none).
    int lastFrame() const;
    // Texts of one frame in drawing order.
    std::vector<TDrawnText> frame(int n) const;
    std::vector<std::string> textsOf(int n) const;
};
