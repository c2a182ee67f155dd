// Helpers of the control's pin and picture members.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qmv20 {

// Pin icon ids of the container -> icon indices of the engine, with `userPictures` user
// pictures: below 0 -> -1; the ids of the built-in and user pictures, and every id up to 256,
// unchanged; the ids of the pictures EntryPinIcon registered (257 and up, or right after the
// user pictures when there are more than 249 of them) -> the indices after the user pictures.
std::int32_t PinIconIdToIndex(std::int32_t id, std::int32_t userPictures);
// Its inverse for the indices the engine answers: the indices after the user pictures -> the
// ids of the registered pictures; any other index unchanged.
std::int32_t PinIconIndexToId(std::int32_t index, std::int32_t userPictures);

// The extension library's checks of a longitude and a latitude text (CP932).
bool CheckBearingX(const std::string& text);
bool CheckBearingY(const std::string& text);

// The bytes of a whole file named by a system path; nullopt when it cannot be opened or read,
// is empty, or holds more than maxBytes.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path,
                                                       std::uint64_t maxBytes);

}  // namespace qmv20
