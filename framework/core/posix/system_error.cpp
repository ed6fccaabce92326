// The system's error numbers on POSIX: errno values, their causes and the
// C library's words for them in the locale's language and encoding.
#include <cerrno>
#include <cstring>

#include "framework/core/exceptions.h"
#include "framework/core/text_codec.h"

CFileException::Cause CFileException::CauseFromOsError(int nOsError) {
  switch (nOsError) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return accessDenied;
    case EWOULDBLOCK: return sharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    case EIO: return hardIO;
    default: return genericException;
  }
}

CString SystemErrorText(int nOsError) { return TextFromSystem(std::strerror(nOsError)); }

