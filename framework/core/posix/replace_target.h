// Where the replacement of a file named by a path goes: the one rule for
// following a symbolic link in the file's place, kept here so that every
// file the program replaces (its output, through CFile, and the settings
// file) goes by it.
#pragma once

#include <string>

// Resolves the path to the folder and the name a replacement takes. A
// symbolic link in the last place is followed hop by hop (at most 40 hops,
// as the system does), as opening the name for writing would follow it; a
// link in a sticky folder that others may write (such as /tmp) is followed
// only when this user or the folder's owner owns it (EPERM otherwise).
// Links inside the folders on the way are followed by the system. A link to
// a missing file resolves to that missing name. Returns 0 or the system
// error number; on success *pFolder is an open descriptor of the folder,
// which the caller closes.
int ResolveReplaceTarget(const std::string& path, int* pFolder, std::string* pName);

// Whether every symbolic link on the way to the folder (in each part of its
// absolute path, and in the paths the links lead to) may be followed by the
// rule above for links in sticky folders that others may write. Returns 0
// when each may, EPERM when one may not, ELOOP after 40 links; a part that
// does not exist ends the check with 0 (what is made there later is made by
// this user). For files that live under folders a person names, such as the
// settings file: a folder reached through a link another user planted in
// /tmp is no folder of this user's.
int CheckLinksOnTheWay(const std::string& folder);
