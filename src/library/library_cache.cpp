/*
 * Turns scanned song folders into one checksummed binary file and back, and judges whether a
 * record still matches the disk. The records sit in a map keyed by folder path; the song inside
 * each stays an encoded byte string until find or setBestScores decodes it. A scan calls load,
 * then find for a folder and store where find gives null, then keepOutside for roots not listed,
 * then save. The seen flag links these steps: load clears it, the others raise it, and save writes
 * the records that carry it.
 */
#include "library/library_cache.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device/safe_file.h"
#include "device/strfunc.h"

const char* const LIBRARY_CACHE_FILE = "./library.cache";
TLibraryCache* libraryCache = nullptr;

namespace {

// File layout: MAGIC, version, record count, payload size and an FNV-1a checksum of the
// payload (each 32-bit little-endian), then the records. The checksum catches a file cut
// short by a crash before the rename or altered on disk; every read is bounds-checked anyway.
const char MAGIC[8] = {'C', 'V', 'L', 'I', 'B', 'R', 'A', 'R'};
// The 8 bytes of MAGIC and four 32-bit numbers, 24 bytes in all; the payload starts right behind
// them.
const size_t HEADER_SIZE = 8 + 4 * 4;
// Far beyond any real library; a count above it marks a damaged file.
const uint32_t MAX_RECORDS = 10000000;

// The product wraps at 32 bits, which the hash relies on. An empty payload gives the starting
// value, so a cache with no records still has a checksum that can be verified.
uint32_t checksum(const unsigned char* data, size_t size)
{
    uint32_t hash = 2166136261u;
    for (size_t k = 0; k < size; k++)
        hash = (hash ^ data[k]) * 16777619u;
    return hash;
}

// Low byte first whatever the machine's own byte order: 0x01020304 is written as 04 03 02 01.
void put32(std::string& out, uint32_t v)
{
    for (int k = 0; k < 4; k++)
        out += (char)(v >> (8 * k));
}

void put64(std::string& out, int64_t value)
{
    // Shifted as unsigned, so a negative stamp keeps its bit pattern: -1 becomes eight bytes of
    // 0xFF and get64 turns them back into -1.
    uint64_t v = (uint64_t)value;
    for (int k = 0; k < 8; k++)
        out += (char)(v >> (8 * k));
}

// A text field: its length plus one (0 = absent), then its bytes.
void putText(std::string& out, const char* text)
{
    if (!text) {
        put32(out, 0);
        return;
    }
    size_t n = strlen(text);
    // "abc" is written as 4 and three bytes, an empty text as 1 and no bytes, so empty and absent
    // stay distinct.
    put32(out, (uint32_t)n + 1);
    out.append(text, n);
}

// Reads what put* wrote; any read past the end clears ok and gives zeros from then on.
struct TReader {
    // p is the next unread byte and end is one past the last. The reader owns neither, so the
    // buffer must outlive it.
    const unsigned char* p;
    const unsigned char* end;
    bool ok = true;

    // Checks that n bytes are left but does not move p; the caller advances it after reading.
    // Comparing n with the bytes left avoids forming p + n, which a damaged length could push far
    // outside the buffer.
    bool take(size_t n)
    {
        if (!ok || (size_t)(end - p) < n) {
            ok = false;
            return false;
        }
        return true;
    }
    uint32_t get32()
    {
        if (!take(4))
            return 0;
        uint32_t v = 0;
        for (int k = 0; k < 4; k++)
            v |= (uint32_t)p[k] << (8 * k);
        p += 4;
        return v;
    }
    int64_t get64()
    {
        if (!take(8))
            return 0;
        uint64_t v = 0;
        for (int k = 0; k < 8; k++)
            v |= (uint64_t)p[k] << (8 * k);
        p += 8;
        return (int64_t)v;
    }
    // For the paths and songs that save writes with their plain length, not the plus-one length of
    // putText. An empty result may be a real empty string or a failed read; ok tells them apart.
    std::string getBytes()
    {
        uint32_t n = get32();
        if (!take(n))
            return std::string();
        std::string out((const char*)p, n);
        p += n;
        return out;
    }
    // A text field into a malloc'd string (null when absent); a zero byte inside is damage.
    char* getText()
    {
        // n equals the text length plus its closing zero, so n - 1 bytes are read and malloc(n)
        // fits exactly. An absent text returns null with ok still set.
        uint32_t n = get32();
        if (n == 0 || !take(n - 1))
            return nullptr;
        if (memchr(p, 0, n - 1)) {
            ok = false;
            return nullptr;
        }
        char* out = (char*)malloc(n);
        if (!out) {
            ok = false;
            return nullptr;
        }
        memcpy(out, p, n - 1);
        out[n - 1] = 0;
        p += n - 1;
        return out;
    }
};

// Takes ownership of value, which must come from malloc or be null, and frees the string it
// replaces.
void setText(char*& field, char* value)
{
    free(field);
    field = value;
}

// The order and width of the fields here are the record format. decodeSong must read them in the
// same sequence, and a change to either needs a new LIBRARY_CACHE_VERSION.
std::string encodeSong(const TSongInfo& info)
{
    std::string out;
    for (const char* text : {info.name, info.artist, info.unlock_id, info.album, info.genre,
                             info.year, info.charter, info.chartFile, info.cover})
        putText(out, text);
    for (int32_t v : {info.delay, info.song_length, info.preview_start_time, info.diff_guitar,
                      info.diff_bass, info.diff_drums, info.diff_rhythm, info.diff_keys,
                      info.chartKind, info.chartLengthMs})
        put32(out, (uint32_t)v);
    const TChartRules& r = info.rules;
    put32(out, (uint32_t)r.delayMs);
    put64(out, r.hopoFrequency);
    put32(out, r.eighthNoteHopo ? 1 : 0);
    put64(out, r.sustainCutoff);
    put32(out, (uint32_t)r.multiplierNote);
    put32(out, (uint32_t)r.proDrums);
    put32(out, (uint32_t)r.fiveLaneDrums);
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        for (int i = 0; i < INSTRUMENT_COUNT; i++)
            put32(out, (uint32_t)info.noteCounts[d][i]);
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        for (int i = 0; i < INSTRUMENT_COUNT; i++)
            put32(out, (uint32_t)info.bestPossible[d][i]);
    return out;
}

// Fills info from an encoded record; false when the record is damaged.
bool decodeSong(const std::string& data, TSongInfo& info)
{
    TReader in{(const unsigned char*)data.data(), (const unsigned char*)data.data() + data.size()};
    char** texts[] = {&info.name,  &info.artist, &info.unlock_id, &info.album,
                      &info.genre, &info.year,   &info.charter,   &info.chartFile,
                      &info.cover};
    // The fields are overwritten as they are read, so after a false return info may be partly
    // filled.
    for (char** field : texts)
        setText(*field, in.getText());
    int32_t* numbers[] = {&info.delay,       &info.song_length, &info.preview_start_time,
                          &info.diff_guitar, &info.diff_bass,   &info.diff_drums,
                          &info.diff_rhythm, &info.diff_keys,   &info.chartKind,
                          &info.chartLengthMs};
    for (int32_t* field : numbers)
        *field = (int32_t)in.get32();
    TChartRules& r = info.rules;
    r.delayMs = (int32_t)in.get32();
    r.hopoFrequency = in.get64();
    r.eighthNoteHopo = in.get32() != 0;
    r.sustainCutoff = in.get64();
    r.multiplierNote = (int32_t)in.get32();
    r.proDrums = (int32_t)in.get32();
    r.fiveLaneDrums = (int32_t)in.get32();
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        for (int i = 0; i < INSTRUMENT_COUNT; i++)
            info.noteCounts[d][i] = (int32_t)in.get32();
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        for (int i = 0; i < INSTRUMENT_COUNT; i++)
            info.bestPossible[d][i] = (int32_t)in.get32();
    // Bytes left over count as damage too, since they mean the fields were read out of step. A
    // song without a name is refused as well.
    return in.ok && in.p == in.end && info.name;
}

int64_t modifiedNs(const struct stat& info)
{
    return (int64_t)info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec;
}

// Modification time and size of dir/name; -1 for both when it cannot be seen (absent, or
// the folder has become unreadable).
void fileStamp(const char* dir, const char* name, int64_t& time, int64_t& size)
{
    // With a null name, as for a song with no chart file, both stay -1.
    time = size = -1;
    if (!name)
        return;
    char path[1024];
    int n = snprintf(path, sizeof path, "%s/%s", dir, name);
    struct stat info;
    // A path cut off by the buffer could name a different file, so it is treated as one that
    // cannot be seen.
    if (n < 0 || n >= (int)sizeof path || stat(path, &info) != 0)
        return;
    time = modifiedNs(info);
    size = (int64_t)info.st_size;
}

}  // namespace

TLibraryCache::TLibraryCache(const char* fileName) : fileName(fileName) {}

int TLibraryCache::load()
{
    records.clear();
    changed = true;  // until a good file is read, the next save writes one
    reused = scanned = 0;
    FILE* file = fopen(fileName.c_str(), "rb");
    if (!file)
        return loadResult = LIBRARY_CACHE_MISSING;
    std::string data;
    char buf[65536];
    // A read error ends the loop just as the end of the file does; the shortened data then fails
    // the checks below.
    for (size_t got; (got = fread(buf, 1, sizeof buf, file)) > 0;)
        data.append(buf, got);
    fclose(file);

    const unsigned char* bytes = (const unsigned char*)data.data();
    if (data.size() < HEADER_SIZE || memcmp(bytes, MAGIC, sizeof MAGIC) != 0)
        return loadResult = LIBRARY_CACHE_DAMAGED;
    TReader head{bytes + sizeof MAGIC, bytes + HEADER_SIZE};
    uint32_t version = head.get32(), count = head.get32(), size = head.get32(), sum = head.get32();
    // Tested before the size and checksum, so a file from another version is reported as that and
    // not as damaged.
    if (version != LIBRARY_CACHE_VERSION)
        return loadResult = LIBRARY_CACHE_OTHER_VERSION;
    // The subtraction cannot wrap, as the data is at least HEADER_SIZE long by now. The size must
    // match before the checksum runs over that many bytes.
    if (size != data.size() - HEADER_SIZE || count > MAX_RECORDS ||
        checksum(bytes + HEADER_SIZE, size) != sum)
        return loadResult = LIBRARY_CACHE_DAMAGED;

    TReader in{bytes + HEADER_SIZE, bytes + data.size()};
    for (uint32_t k = 0; k < count && in.ok; k++) {
        std::string path = in.getBytes();
        TRecord record;
        record.dirTime = in.get64();
        record.iniTime = in.get64();
        record.iniSize = in.get64();
        record.chartTime = in.get64();
        record.chartSize = in.get64();
        record.song = in.getBytes();
        // Stays false until find accepts the folder or store replaces the record; otherwise save
        // drops it.
        record.seen = false;
        records[path] = std::move(record);
    }
    if (!in.ok || in.p != in.end) {
        records.clear();
        return loadResult = LIBRARY_CACHE_DAMAGED;
    }
    changed = false;
    return loadResult = LIBRARY_CACHE_OK;
}

// The caller owns the returned object. On null the old record stays unseen, so it vanishes at the
// next save unless store replaces it.
TSongInfo* TLibraryCache::find(const char* path, const struct stat& dir)
{
    auto found = records.find(path);
    if (found == records.end())
        return nullptr;
    TRecord& record = found->second;
    // Compares the stat the caller already has first, before touching the disk for song.ini.
    if (record.dirTime != modifiedNs(dir))
        return nullptr;
    int64_t iniTime, iniSize;
    fileStamp(path, "song.ini", iniTime, iniSize);
    // A folder without song.ini was recorded with -1 for both and still matches while the file is
    // absent.
    if (iniTime != record.iniTime || iniSize != record.iniSize)
        return nullptr;
    TSongInfo* info = new TSongInfo("");
    int64_t chartTime = -1, chartSize = -1;
    // The chart's file name is inside the encoded song, so its stamp can be checked only after
    // decoding.
    if (decodeSong(record.song, *info))
        fileStamp(path, info->chartFile, chartTime, chartSize);
    if (!info->name || chartTime != record.chartTime || chartSize != record.chartSize) {
        delete info;
        return nullptr;
    }
    info->readHighscoreFile();
    record.seen = true;
    reused++;
    return info;
}

void TLibraryCache::store(const char* path, const struct stat& dir, const TSongInfo& info)
{
    TRecord record;
    record.dirTime = modifiedNs(dir);
    // The stamps the reads themselves took, where they have them.
    if (info.iniSize >= 0) {
        // Stamping the file now would hide an edit made since it was read: the old contents would
        // carry the new time and pass as current.
        record.iniTime = info.iniTime;
        record.iniSize = info.iniSize;
    } else {
        fileStamp(path, "song.ini", record.iniTime, record.iniSize);
    }
    if (info.chartSize >= 0) {
        record.chartTime = info.chartTime;
        record.chartSize = info.chartSize;
    } else {
        fileStamp(path, info.chartFile, record.chartTime, record.chartSize);
    }
    record.song = encodeSong(info);
    record.seen = true;
    records[path] = std::move(record);
    changed = true;
    scanned++;
}

int TLibraryCache::save()
{
    std::string payload;
    uint32_t count = 0;
    // This loop must run before the test of changed, because a dropped record is itself a reason
    // to write.
    for (const auto& item : records) {
        if (!item.second.seen) {
            changed = true;  // a folder gone since the last start
            continue;
        }
        const TRecord& r = item.second;
        put32(payload, (uint32_t)item.first.size());
        payload += item.first;
        for (int64_t v : {r.dirTime, r.iniTime, r.iniSize, r.chartTime, r.chartSize})
            put64(payload, v);
        put32(payload, (uint32_t)r.song.size());
        payload += r.song;
        count++;
    }
    if (!changed)
        return 0;
    std::string data(MAGIC, sizeof MAGIC);
    put32(data, LIBRARY_CACHE_VERSION);
    put32(data, count);
    put32(data, (uint32_t)payload.size());
    put32(data, checksum((const unsigned char*)payload.data(), payload.size()));
    data += payload;

    // Saved all or nothing (device/safe_file.h): a crash or a full disk leaves the previous
    // cache whole.
    if (saveFileSafely(fileName.c_str(), data.data(), data.size(), 0666) != 0)
        return 1;
    // Cleared only after a successful write, so a failed save is tried again by the next call.
    changed = false;
    return 0;
}

bool TLibraryCache::setBestScores(const char* path,
                                  const int32_t scores[DIFFICULTY_COUNT][INSTRUMENT_COUNT])
{
    auto found = records.find(path);
    if (found == records.end())
        return false;
    TSongInfo info("");
    if (!decodeSong(found->second.song, info))
        return false;
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        for (int i = 0; i < INSTRUMENT_COUNT; i++)
            info.bestPossible[d][i] = scores[d][i];
    // The stamps are left alone, so find still accepts the record as current.
    found->second.song = encodeSong(info);
    // After load no record is seen, and without this the next save would drop the rest of the
    // library.
    for (auto& item : records)
        item.second.seen = true;  // every other record stays as it was
    changed = true;
    return true;
}

void TLibraryCache::keepOutside(const std::vector<std::string>& roots)
{
    for (auto& item : records) {
        bool inside = false;
        // The added slash keeps "/songs2/a" from counting as inside "/songs". With no roots given,
        // every record is kept.
        for (const std::string& root : roots)
            if (item.first.compare(0, root.size() + 1, root + "/") == 0)
                inside = true;
        if (!inside)
            item.second.seen = true;
    }
}
