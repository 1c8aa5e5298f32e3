// SHA-256 digests, as lower-case hexadecimal, through OpenSSL's libcrypto.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace issue_export {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void update(const void* bytes, size_t count);
    // The digest of everything given; the object is not used after.
    std::string hex();

private:
    void* context_;  // EVP_MD_CTX
};

std::string sha256(std::string_view bytes);
// The digest of a file's bytes; empty when it cannot be read.
std::string sha256_of_file(const std::filesystem::path& path);

}  // namespace issue_export
