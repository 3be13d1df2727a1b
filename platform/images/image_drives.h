// Drives on disk images. At start the image's files are read into a
// private working tree with mtools, and the drive stands for that tree, so
// the run and its journal work on it as on any drive. When a run completes
// what it changed is written into a copy of the image (mdel, mrd, mren,
// mmd, mcopy, mattrib), the copy is checked with fsck.fat -n and synced,
// and it replaces the image by one rename: the image is the old one or the
// new one, whole, at every moment. A run that stops leaves it unchanged.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"

namespace tb::platform {

// Opens every drive of map whose directory names a disk image ("A.img",
// "HD.img@2", "A.img::\DATA" for a drive whose root is a directory inside)
// and puts the image's working tree in its place. The image is refused,
// nothing changed, when it is read-only, in use by another run, no FAT
// file system or damaged (fsck.fat -n fails): false with the reason.
bool OpenImageDrives(DriveMap& map, std::string& error);

// At the end of the process, before the journal is closed: writes back
// what a completed run changed (code 0, the run not marked as stopped),
// drops the working trees. Returns the exit code: code, or 1 when an
// image could not be written (no room, the check of the copy failed),
// which is said on standard error as the process ends, the image unchanged.
int FinishImageDrives(int code);

// Reads the files of the image that text names ("FILE.img::\\DATA") into a
// new private directory workRoot, without taking the image for a run:
// treeDir is the directory inside that text names. The caller removes
// workRoot. False with the reason when the image is no FAT file system or
// damaged, or the directory is not there.
bool CopyImageOut(std::string_view text, std::string& workRoot, std::string& treeDir,
                  std::string& error);

// The directory that names lead to from the image's root in a tree that
// CopyImageOut made in workRoot, each name matched without regard to
// letter case; false when there is none.
bool FindInImageTree(const std::string& workRoot, const std::vector<std::string>& names,
                     std::string& found);

// Called before each step of a write-back, with its name and the file it
// works on (the copy, until it has taken the image's name); for the tests
// that stop the process at every step or spoil the copy.
void SetImageStepObserver(
    std::function<void(const std::string& step, const std::string& file)> observer);

}  // namespace tb::platform
