// A game folder in a temporary directory for the stage suites: stages are written under its
// ./stage, the folder is the working directory while the object lives, and the loaded stage is
// dropped again before the folder goes away.
#pragma once
#include <string>

#include "support/temp_dir.h"

class TStageFolder {
public:
    TStageFolder();
    ~TStageFolder();

    // Creates ./stage/<name>/ and, unless script is null, its stage.lua.
    void writeStage(const std::string& name, const char* script);
    // Writes any file below the game folder (parents created).
    void writeFile(const std::string& relative, const std::string& bytes);
    // Writes a solid w x h PNG of one colour (0xRRGGBB) below the game folder.
    void writePng(const std::string& relative, int w, int h, unsigned rgb);
    bool exists(const std::string& relative) const;
    const std::string& path() const { return dir.path(); }

private:
    TTempDir dir;
    TChdir inDir;
};

// Unloads any stage script and forgets the loaded stage's folder name and error.
void unloadStage();
