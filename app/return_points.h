// The files of return points: the record file of a play and the removal of those no play needs.
#pragma once

#include <cstdint>
#include <set>
#include <string>

// The return-point file of a play: "rs%08x.dat" of its file id.
std::string ReturnPointFile(uint32_t fileId);

// Deletes from folder the return-point files, records and pages, of every play not in kept.
void RemoveReturnPointFiles(const char* folder, const std::set<uint32_t>& kept);
