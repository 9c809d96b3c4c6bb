#include "platform/PlatHash.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>

std::string Plat_Sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1 || size != 32) {
        // The digest of a memory buffer cannot fail short of no memory at all.
        std::fputs("vorn-player: SHA-256 is not available\n", stderr);
        std::abort();
    }
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(64);
    for (unsigned int i = 0; i < size; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}
