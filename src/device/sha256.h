// SHA-256 (FIPS 180-4), small and self-contained: what identifies a chart by its content. Feed
// bytes in any number of pieces, then take the 32-byte digest or its 64 lowercase hex digits.
#pragma once
#include <cstddef>
#include <cstdint>

const size_t SHA256_SIZE = 32;
const size_t SHA256_HEX_SIZE = 2 * SHA256_SIZE + 1;  // with the terminating NUL

class TSha256 {
public:
    TSha256();
    void add(const void* bytes, size_t count);
    // The digest of everything added; the hash takes no more bytes afterwards.
    void finish(uint8_t digest[SHA256_SIZE]);

private:
    void block(const uint8_t* p);
    uint32_t state[8];
    uint8_t buffer[64];
    size_t buffered = 0;
    uint64_t total = 0;  // bytes added
    bool finished = false;
};

// The digest as 64 lowercase hex digits and a NUL.
void sha256Hex(const uint8_t digest[SHA256_SIZE], char hex[SHA256_HEX_SIZE]);
