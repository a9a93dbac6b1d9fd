// Writes pictures of the practice screens for a look by eye, at 960 x 720: the set-up (the
// stretch, speed and step-up), the section list with the sections' times, and the menu after
// a pass with its hit rate.
//
//   practice_shots OUTPUT-DIR
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "app/practice.h"
#include "app/practice_plan.h"
#include "device/video_wiz.h"
#include "menu/menu.h"
#include "render/video.h"
#include "support/menu_harness.h"

static std::vector<TPracticeSection> demoSections()
{
    const char* names[] = {"Intro", "Verse 1", "Chorus 1", "Verse 2", "Chorus 2", "Guitar Solo",
                           "Bridge", "Outro"};
    std::vector<TPracticeSection> sections;
    for (int k = 0; k < 8; k++) {
        TPracticeSection s;
        s.time = 1500 + k * 19250;
        snprintf(s.name, sizeof s.name, "%s", names[k]);
        sections.push_back(s);
    }
    return sections;
}

static bool check(const std::string& path)
{
    if (!capturedFlip()) {
        fprintf(stderr, "could not write %s\n", path.c_str());
        return false;
    }
    printf("wrote %s\n", path.c_str());
    return true;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s OUTPUT-DIR\n", argv[0]);
        return 2;
    }
    mkdir(argv[1], 0755);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setHeadlessSurfaceSize(960, 720);
    TScriptedBackend* device = startMenuTest();
    for (int i = 0; i < 60; i++) {  // the fire rises into view
        drawFire();
        flipBuffers();
    }
    std::vector<TPracticeSection> sections = demoSections();
    TPracticeChoice choice;
    choice.first = 2;
    choice.last = 3;
    choice.speed = 75;
    choice.stepUp = true;
    choice.showPath = true;
    std::string dir = argv[1];

    // The set-up on "Start", then back.
    std::string setup = dir + "/practice_setup_960x720.png";
    device->hold(0, 10);
    device->press({KEY_BACK});
    captureFlip(setup.c_str(), 8);
    practiceSetup(sections, choice);
    if (!check(setup))
        return 1;

    // The section list for the start, opened from the set-up's first row.
    std::string list = dir + "/practice_sections_960x720.png";
    tap(device, {KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_CONFIRM});
    device->hold(0, 10);
    device->press({KEY_BACK, 0, KEY_BACK});
    captureFlip(list.c_str(), 18);
    practiceSetup(sections, choice);
    if (!check(list))
        return 1;

    // After a pass.
    std::string pass = dir + "/practice_pass_960x720.png";
    device->hold(0, 10);
    device->press({KEY_BACK});
    captureFlip(pass.c_str(), 8);
    afterPassMenu("Pass 2 at 75%: 92.5% (37/40)");
    if (!check(pass))
        return 1;
    return 0;
}
