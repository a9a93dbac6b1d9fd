// The handheld itself: /dev/mem for the register window, the OSS mixer for the master volume and
// tslib for the touch screen. Built only for the device (CHORDVOLT_WIZ).
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/soundcard.h>
#include <tslib.h>
#include <unistd.h>

#include "device/default_backend.h"
#include "device/platform_wiz.h"

// Keeps no state of its own: the memory descriptor and the tslib handle go to the caller and come
// back as arguments.
class TWizBackend : public TDeviceBackend {
public:
    const char* name() const override { return "wiz"; }

    int openMemory() override { return open("/dev/mem", O_RDWR); }

    void* mapRegisters(int fd) override
    {
        void* window = mmap(nullptr, REGISTER_WINDOW_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd,
                            REGISTER_WINDOW_BASE);
        // mmap signals failure with MAP_FAILED, which is not null, so it is turned into a null
        // here.
        return window == MAP_FAILED ? nullptr : window;
    }

    void unmapRegisters(void* window) override { munmap(window, REGISTER_WINDOW_SIZE); }
    void closeMemory(int fd) override { close(fd); }

    void* openTouch(int* configured) override
    {
        // The 1 asks for non-blocking reads, so polling an untouched screen does not stall the
        // frame.
        tsdev* ts = ts_open("/dev/input/event0", 1);
        *configured = ts && ts_config(ts) == 0 ? 1 : 0;
        return ts;
    }

    int readTouch(void* touch, int& x, int& y) override
    {
        ts_sample sample;
        // No sample waiting and a read error both end here, with x and y left as they were.
        if (ts_read(static_cast<tsdev*>(touch), &sample, 1) != 1)
            return 0;
        x = sample.x;
        y = sample.y;
        return 1;
    }

    void closeTouch(void* touch) override { ts_close(static_cast<tsdev*>(touch)); }

    int mixerWrite(int word) override
    {
        int fd = open("/dev/mixer", O_RDWR);
        if (fd < 0)
            return -1;
        // The driver may write the level it really set back into word, which is only this call's
        // copy.
        int result = ioctl(fd, SOUND_MIXER_WRITE_VOLUME, &word) == -1 ? -1 : 0;
        close(fd);
        return result;
    }

    int mixerRead(int* word) override
    {
        int fd = open("/dev/mixer", O_RDONLY);
        if (fd < 0)
            return -1;
        int result = ioctl(fd, SOUND_MIXER_READ_VOLUME, word) == -1 ? -1 : 0;
        close(fd);
        return result;
    }

    bool softwareVolume() const override { return false; }
};

TDeviceBackend* createDefaultBackend()
{
    // Built on the first call and shared by later ones, so callers must not delete it.
    static TWizBackend wiz;
    return &wiz;
}
