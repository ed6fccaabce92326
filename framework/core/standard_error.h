// Standard error as the framework writes to it: the messages that reach no
// window (message_box.h). Private to framework/core; defined by the backend:
// framework/core/posix/message_box.cpp (the descriptor STDERR_FILENO) and
// framework/core/win32/message_box.cpp (the process's standard error
// handle).
#pragma once

#include <span>
#include <string_view>

// Writes the parts to standard error, in order and byte for byte, in one
// write where they fit one, so that another writer's line does not come
// between them. What cannot be written (no standard error, or a reader that
// has gone) is dropped: nothing waits for it. Allocates nothing.
void WriteStandardError(std::span<const std::string_view> parts) noexcept;
