/*
 * Builds stage folders below a temporary directory that is also the working directory, so relative
 * stage paths resolve there. The writers create missing parent folders and report no failure.
 */
#include "support/stage_folder.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "stage/stage.h"
#include "support/headless_display.h"

// dir is declared before inDir, so the folder exists by the time it is entered.
TStageFolder::TStageFolder() : inDir(dir.path()) {}

TStageFolder::~TStageFolder()
{
    // The members go after this body, inDir before dir: the old working directory is back before
    // the folder is removed.
    unloadStage();
}

void TStageFolder::writeStage(const std::string& name, const char* script)
{
    dir.mkdir("stage/" + name);
    if (script)
        writeFile("stage/" + name + "/stage.lua", script);
}

void TStageFolder::writeFile(const std::string& relative, const std::string& bytes)
{
    std::filesystem::path file = std::filesystem::path(dir.path()) / relative;
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    if (FILE* f = fopen(file.c_str(), "wb")) {
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
}

void TStageFolder::writePng(const std::string& relative, int w, int h, unsigned rgb)
{
    TFrame image;
    image.width = w;
    image.height = h;
    // Four bytes a pixel, with opaque alpha last. The casts keep the low byte, so 0x102030 gives
    // 0x10, 0x20, 0x30, 255.
    for (int i = 0; i < w * h; i++)
        image.rgba.insert(image.rgba.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255});
    std::filesystem::path file = std::filesystem::path(dir.path()) / relative;
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    writeFramePng(image, file.c_str());
}

bool TStageFolder::exists(const std::string& relative) const
{
    struct stat info;
    return stat(dir.file(relative).c_str(), &info) == 0;
}

void unloadStage()
{
    // A folder name that holds no script closes the interpreter and empties the stage slot.
    loadStage("");
    luaSavedPathBuffer[0] = 0;
    luaErrorBuffer[0] = 0;
}
