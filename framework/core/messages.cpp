/*
 * Converts the table's UTF-8 text afresh on each call, caching nothing.
 */
#include "framework/core/messages.h"

#include "framework/core/text_codec.h"

CString MessageText(MessageId id) { return TextFromUtf8(MessageUtf8(id)); }
