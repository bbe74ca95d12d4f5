#pragma once
// The program's own files in the data directory (the current directory):
// the record files, the notes and scratch files of its flows (data_files.h),
// and the letter files letter.idx names. No name that comes from outside (a letter record,
// a printer target, an output path) may ever lead the program to write,
// replace or remove one of them.
#include <string>
#include <string_view>

// The own file that `path` is (the same file by device and inode, after
// every symbolic link is followed, so a hard link or a link from elsewhere
// counts): its name in the data directory, or empty when it is none. The
// letter files named in letter.idx count, their rescue files too.
std::string OwnFileBehind(const std::string& path);

// "PATH is the data file NAME of the data directory" for a path that
// OwnFileBehind finds; empty otherwise. The reason a write there is refused.
std::string OwnFileRefusal(const std::string& path);
