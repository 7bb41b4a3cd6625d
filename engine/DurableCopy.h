#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The one whole-file copy of the engine and lodpatch: the journal's kept
// originals where there are no hard links, the originals an installation
// keeps and puts back, and the backups of 'lodpatch apply --backup'.
//
// `to` is created new (never written through what is there) and gets
// `from`'s mode and, where the process may, owner: put back, a copy is the
// player's archive again. It counts only once every byte is on the disk and
// the file there has exactly `from`'s size, and `expectedSize` where the
// caller knows what it must be (a manifest's record); anything less is
// removed again, so that nothing partial is ever taken for a kept file.
struct CopyRequest {
    std::optional<std::uint64_t> expectedSize;
    // Sees every piece as it is copied (to hash the bytes).
    std::function<void(const std::uint8_t* data, std::size_t size)> observe;
};

// False, with the reason in English in `why` where given, on any failure.
bool CopyFileDurably(const std::string& from, const std::string& to, const CopyRequest& request = {},
                     std::string* why = nullptr);
