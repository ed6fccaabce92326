// The rule for following a symbolic link on the way to a file the program
// replaces, so that every such file (its output through CFile, the settings
// file) goes by it: a link in a sticky folder that others may write (such
// as /tmp) is followed only when this user or the folder's owner owns it,
// whatever the system's own protection of such links says. Private to the
// POSIX backend; the other layers ask AfxCheckLinksOnTheWay (file.h).
#pragma once

#include <string>

// Resolves the path to the folder and the name a replacement takes. A
// symbolic link in the last place is followed hop by hop (at most 40 hops,
// as the system does), as opening the name for writing would follow it, and
// by the rule above (EPERM for a link it refuses). Links inside the folders
// on the way are followed by the system. A link to a missing file resolves
// to that missing name; a path that ends in "/", "." or ".." names a folder
// (EISDIR). Returns 0 or the system error number; on success *pFolder is an
// open descriptor of the folder, which the caller closes.
int ResolveReplaceTarget(const std::string& path, int* pFolder, std::string* pName);
