/*
 * Computes SHA-256 digests through OpenSSL's EVP calls. One context lives as long as its object:
 * the constructor starts it, update adds bytes in order, and hex finishes it, so hex comes last
 * and once. The two free functions each run a fresh object through these steps.
 */
#include "tools/export/sha256.h"

#include <openssl/evp.h>

#include <fstream>

namespace issue_export {

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
    EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_), EVP_sha256(), nullptr);
}

Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_)); }

void Sha256::update(const void* bytes, size_t count) {
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), bytes, count);
}

std::string Sha256::hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_), digest, &length);
    static const char DIGITS[] = "0123456789abcdef";
    std::string text;
    // Two characters a byte, high half first: 0xA7 becomes "a7", so the 32 bytes give 64
    // characters.
    for (unsigned i = 0; i < length; ++i) {
        text += DIGITS[digest[i] >> 4];
        text += DIGITS[digest[i] & 15];
    }
    return text;
}

std::string sha256(std::string_view bytes) {
    Sha256 h;
    h.update(bytes.data(), bytes.size());
    return h.hex();
}

std::string sha256_of_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    Sha256 h;
    char piece[65536];
    // A last piece shorter than the buffer makes read fail, yet gcount still tells its size: 70000
    // bytes arrive as 65536 and 4464.
    while (in.read(piece, sizeof piece) || in.gcount() > 0)
        h.update(piece, static_cast<size_t>(in.gcount()));
    return in.bad() ? "" : h.hex();
}

}  // namespace issue_export
