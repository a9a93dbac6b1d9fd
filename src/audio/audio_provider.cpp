#include "audio/audio_provider.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "device/audio_wiz.h"
#include "device/system_wiz.h"
#include "settings/settings.h"

// ---- the file image and its decoder callbacks ----

void OGGFileInfo::copyChunk()
{
    int want = fileSize - loaded;
    if (want > PRELOAD_CHUNK)
        want = PRELOAD_CHUNK;
    size_t got = want > 0 ? fread(fileData + loaded, 1, (size_t)want, file) : 0;
    loaded += (int)got;
    if (got == 0) {
        fclose(file);
        file = nullptr;
    }
}

// A file that turned out shorter than measured (truncated while we read it) leaves a tail that
// was never copied; it is zeroed so that the decoder sees defined bytes, then counts as loaded.
void OGGFileInfo::finishLoading()
{
    if (loaded < fileSize)
        memset(fileData + loaded, 0, (size_t)(fileSize - loaded));
    loaded = fileSize;
}

void OGGFileInfo::doPreloadStep()
{
    if (!file)
        finishLoading();
    else
        copyChunk();
}

size_t OGG_read(void* destination, size_t itemSize, size_t itemCount, void* source)
{
    OGGFileInfo* info = static_cast<OGGFileInfo*>(source);
    if (itemSize == 0 || itemCount == 0)
        return 0;
    size_t available = (size_t)(info->fileSize - info->readPos);
    size_t request = itemCount > available / itemSize ? available : itemSize * itemCount;
    while ((size_t)info->loaded < (size_t)info->readPos + request) {
        if (info->file)
            info->copyChunk();
        else
            info->finishLoading();
    }
    if (request > 0)
        memcpy(destination, info->fileData + info->readPos, request);
    info->readPos += (int)request;
    return request / itemSize;
}

int OGG_seek(void* source, ogg_int64_t offset, int whence)
{
    OGGFileInfo* info = static_cast<OGGFileInfo*>(source);
    int64_t delta = (int32_t)(uint32_t)(offset & 0xFFFFFFFF);  // the low 32 bits, as stdio would
    int64_t target;
    switch (whence) {
    case SEEK_SET: target = delta; break;
    case SEEK_CUR: target = info->readPos + delta; break;
    case SEEK_END: target = info->fileSize + delta; break;
    default: return -1;
    }
    if (target < 0 || target > info->fileSize)
        return -1;
    info->readPos = (int)target;
    return 0;
}

// The provider owns the buffer and the file; closing the decoder only rewinds.
int OGG_close(void* source)
{
    static_cast<OGGFileInfo*>(source)->readPos = 0;
    return 0;
}

long OGG_tell(void* source)
{
    return static_cast<OGGFileInfo*>(source)->readPos;
}

const ov_callbacks callbacks = {OGG_read, OGG_seek, OGG_close, OGG_tell};

// ---- the mix of a song's stems ----

static const char* const roleNames[ROLE_COUNT] = {
    "song",    "guitar",  "rhythm",  "bass",    "keys",     "drums",    "drums_1", "drums_2",
    "drums_3", "drums_4", "vocals",  "vocals_1", "vocals_2", "crowd",   "preview"};

const char* stemRoleName(int role)
{
    return role >= 0 && role < ROLE_COUNT ? roleNames[role] : "";
}

int stemRoleByName(const char* name)
{
    for (int role = 0; role < ROLE_COUNT; role++)
        if (name && strcasecmp(name, roleNames[role]) == 0)
            return role;
    return -1;
}

static bool isDrumRole(int role)
{
    return role >= ROLE_DRUMS && role <= ROLE_DRUMS_4;
}

TMixedAudioProvider::TMixedAudioProvider(TAudioProvider* guitar, TAudioProvider* rhythm,
                                         TAudioProvider* drums, TAudioProvider* song)
{
    int roles[4] = {ROLE_GUITAR, ROLE_RHYTHM, ROLE_DRUMS, ROLE_SONG};
    TAudioProvider* stems[4] = {guitar, rhythm, drums, song};
    setUp(roles, stems, 4);
}

TMixedAudioProvider::TMixedAudioProvider(const int* roles, TAudioProvider* const* stems, int stemCount)
{
    setUp(roles, stems, stemCount);
}

static bool givenBefore(TAudioProvider* const* stems, int k)
{
    for (int j = 0; j < k; j++)
        if (stems[j] == stems[k])
            return true;
    return false;
}

void TMixedAudioProvider::setUp(const int* roles, TAudioProvider* const* stems, int stemCount)
{
    // Mixed in role order whatever order they came in; a stem given under several roles joins
    // the entry its first role made.
    for (int role = 0; role < ROLE_COUNT; role++)
        for (int k = 0; k < stemCount; k++)
            if (roles[k] == role && stems[k] && role != ROLE_PREVIEW) {
                join(role, stems[k]);
                break;
            }
    // What was not taken (a preview, a second stem of a role, an unknown role) is not played.
    for (int k = 0; k < stemCount; k++) {
        bool taken = false;
        for (int e = 0; e < count; e++)
            taken = taken || entries[e].stem == stems[k];
        if (!taken && !givenBefore(stems, k))
            delete stems[k];
    }
    finishSetUp();
}

void TMixedAudioProvider::join(int role, TAudioProvider* stem)
{
    for (int e = 0; e < count; e++)
        if (entries[e].stem == stem) {
            entries[e].roles |= 1u << role;
            return;
        }
    entries[count++] = {role, 1u << role, stem, nullptr, 0};
}

static bool hasRole(unsigned roles, int role)
{
    return (roles >> role) & 1;
}

// Which instruments' misses mute each stem, and each stem's scratch piece: made here, on the
// main thread, so that mixing never allocates. The rhythm stem is the bass part unless the bass
// has a file of its own.
void TMixedAudioProvider::finishSetUp()
{
    for (int k = 0; k < count; k++)
        hasBass = hasBass || (hasRole(entries[k].roles, ROLE_BASS) && !hasRole(entries[k].roles, ROLE_RHYTHM));
    for (int k = 0; k < count; k++) {
        TEntry& e = entries[k];
        for (int role = 0; role < ROLE_COUNT; role++) {
            if (!hasRole(e.roles, role))
                continue;
            if (role == ROLE_GUITAR)
                e.instruments |= 1u << STEM_GUITAR;
            else if (role == ROLE_BASS || (role == ROLE_RHYTHM && !hasBass))
                e.instruments |= 1u << STEM_BASS;
            else if (isDrumRole(role))
                e.instruments |= 1u << STEM_DRUMS;
        }
        e.scratch = static_cast<short*>(malloc(sizeof(short) * 2 * MIX_PIECE_FRAMES));
    }
}

TMixedAudioProvider::~TMixedAudioProvider()
{
    for (int k = 0; k < count; k++) {
        delete entries[k].stem;
        free(entries[k].scratch);
    }
}

void TMixedAudioProvider::seek(int frame)
{
    for (int k = 0; k < count; k++)
        entries[k].stem->seek(frame);
}

// Each stem's level: the backing track and the other backing parts (keys, vocals, crowd) at
// rhythmVolume / 5, the instrument stems at their instrument's volume / 10. The rhythm stem is
// the bass part when there is no bass stem, else a second guitar.
int TMixedAudioProvider::stemGain(int k, int* divisor) const
{
    *divisor = 10;
    switch (entries[k].role) {
    case ROLE_GUITAR: return guitarVolume.load(std::memory_order_relaxed);
    case ROLE_RHYTHM:
        return (hasBass ? guitarVolume : bassVolume).load(std::memory_order_relaxed);
    case ROLE_BASS: return bassVolume.load(std::memory_order_relaxed);
    default:
        if (isDrumRole(entries[k].role))
            return drumVolume.load(std::memory_order_relaxed);
        *divisor = 5;
        return rhythmVolume.load(std::memory_order_relaxed);
    }
}

// out = clamp(out + in * volume / DIVISOR), sample by sample. The divisor is a constant of the
// loop so that the compiler divides by multiplying; the result is the same truncated quotient.
template <int DIVISOR>
static void addScaled(short* out, const short* in, int samples, int volume)
{
    for (int i = 0; i < samples; i++)
        out[i] = (short)clampSample(out[i] + in[i] * volume / DIVISOR);
}

// One piece of at most MIX_PIECE_FRAMES frames. Every stem is read whether it is muted or not,
// so muted stems stay in step. A stem is muted while any instrument it stands for is: a file that
// is both the rhythm and the bass audio goes quiet on a bass miss, one that is both the backing
// track and the guitar audio on a guitar miss. A stem that is the only one sounding never is.
int TMixedAudioProvider::mixPiece(short* out, int frames)
{
    int got[ROLE_COUNT];
    int sounding = 0;
    for (int k = 0; k < count; k++) {
        int n = entries[k].scratch ? entries[k].stem->read(entries[k].scratch, frames) : 0;
        got[k] = n < 0 ? 0 : (n > frames ? frames : n);
        sounding += got[k] > 0;
    }
    memset(out, 0, sizeof(short) * 2 * (size_t)frames);
    uint32_t mask = enabledMask.load(std::memory_order_relaxed);
    int result = 0;
    for (int k = 0; k < count; k++) {
        const TEntry& e = entries[k];
        bool audible = (e.instruments & ~mask) == 0 || sounding == 1;
        if (got[k] == 0 || !audible)
            continue;
        int divisor;
        int volume = stemGain(k, &divisor);
        if (divisor == 5)
            addScaled<5>(out, e.scratch, got[k] * 2, volume);
        else
            addScaled<10>(out, e.scratch, got[k] * 2, volume);
        if (got[k] > result)
            result = got[k];
    }
    return result;
}

int TMixedAudioProvider::read(short* out, int frames)
{
    if (paused.load(std::memory_order_relaxed) || frames <= 0)
        return 0;
    int total = 0;
    for (int done = 0; done < frames;) {
        int piece = frames - done < MIX_PIECE_FRAMES ? frames - done : MIX_PIECE_FRAMES;
        int n = mixPiece(out + 2 * done, piece);
        if (n > 0)
            total = done + n;
        if (n < piece)
            break;
        done += piece;
    }
    return total;
}

// The song ends when its last stem ends (a song without any stem at once).
int TMixedAudioProvider::reachedEnd()
{
    for (int k = 0; k < count; k++)
        if (!entries[k].stem->reachedEnd())
            return 0;
    return 1;
}

// Every stem is read for the same frames, so the stems still playing stand at the same
// position and the ones that ended stand at their ends: the largest is the longest stem still
// playing, or the end of the longest once all have ended.
int TMixedAudioProvider::position()
{
    int best = 0;
    for (int k = 0; k < count; k++) {
        int pos = entries[k].stem->position();
        if (k == 0 || pos > best)
            best = pos;
    }
    return best;
}

void TMixedAudioProvider::updatePosition()
{
    for (int k = 0; k < count; k++)
        entries[k].stem->updatePosition();
}

int TMixedAudioProvider::preloadTotal()
{
    int total = 0;
    for (int k = 0; k < count; k++)
        total += entries[k].stem->preloadTotal();
    return total;
}

int TMixedAudioProvider::preloadDone()
{
    int done = 0;
    for (int k = 0; k < count; k++)
        done += entries[k].stem->preloadDone();
    return done;
}

// One step of the first stem still loading, so the files load one after another.
void TMixedAudioProvider::doPreloadStep()
{
    for (int k = 0; k < count; k++) {
        TAudioProvider* stem = entries[k].stem;
        if (stem->preloadDone() < stem->preloadTotal()) {
            stem->doPreloadStep();
            return;
        }
    }
}

void TMixedAudioProvider::setEnabled(int on, int stem)
{
    if (stem < 0 || stem >= STEM_COUNT)
        return;
    if (on)
        enabledMask.fetch_or(1u << stem, std::memory_order_relaxed);
    else
        enabledMask.fetch_and(~(1u << stem), std::memory_order_relaxed);
}

// ---- the current provider and its handover to the audio thread ----

static TAudioProvider silentProvider;
TAudioProvider* const nullAudioProvider = &silentProvider;
std::atomic<TAudioProvider*> currentAudioProvider{&silentProvider};
std::atomic<TAudioProvider*> cleanupAudioProvider{nullptr};

void runAudioProviderCleanup()
{
    // The slot empties only once the old provider is deleted, so a thread that waits for it to
    // empty knows the provider is gone, not merely taken. The compare keeps a provider handed
    // over meanwhile (after a stalled device) for the next block.
    TAudioProvider* old = cleanupAudioProvider.load(std::memory_order_acquire);
    if (!old)
        return;
    if (old != nullAudioProvider)
        delete old;
    cleanupAudioProvider.compare_exchange_strong(old, nullptr, std::memory_order_acq_rel);
}

// The provider becomes current first and the old one is handed over second: in this order the
// audio thread never finds the provider that is still current waiting for deletion, and it
// deletes the old one only at the start of a block, after it has stopped reading it.
void setNewAudioProvider(TAudioProvider* provider)
{
    if (!provider)
        provider = nullAudioProvider;
    TAudioProvider* old = currentAudioProvider.load(std::memory_order_relaxed);
    if (provider == old)
        return;
    if (!audioOutputRunning()) {
        // No audio thread: this thread is the only reader, so it may tidy up itself.
        runAudioProviderCleanup();
    } else {
        // Two handovers within one block: let the audio thread take the first one before the
        // second is queued. It starts a block every 23 ms; the limit only guards a stalled device.
        for (int waited = 0; waited < 1000 && cleanupAudioProvider.load(std::memory_order_acquire); waited++)
            sleepMs(1);
    }
    currentAudioProvider.store(provider, std::memory_order_release);
    TAudioProvider* stale = cleanupAudioProvider.exchange(old, std::memory_order_acq_rel);
    (void)stale;  // only after a stalled device; it may still be in use, so it is left alone
}

void wrapCurrentAudioProvider(TAudioProvider* wrapper)
{
    // The wrapper owns the provider it wraps, so nothing waits for deletion. A block in
    // progress may still read the wrapped provider directly; later blocks read it through the
    // wrapper, one block at a time as before.
    if (wrapper)
        currentAudioProvider.store(wrapper, std::memory_order_release);
}
