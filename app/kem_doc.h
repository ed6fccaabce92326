// CKemDoc: Kem's document. It holds nothing: the conversion does not use it,
// and it is never modified, so closing never asks to save. Everything it does
// is the framework document's: New starts it afresh, saving writes an empty
// file, opening reads nothing.
#pragma once

#include "framework/core/document.h"

class CKemDoc : public CDocument {
  KEM_DECLARE_RUNTIME_CLASS(CKemDoc)
};
