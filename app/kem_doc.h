// CKemDoc: Kem's document. It holds nothing: the conversion does not use it,
// and it is never modified, so closing never asks to save. Saving writes an
// empty file; opening reads nothing.
#pragma once

#include "framework/core/document.h"

class CKemDoc : public CDocument {
  KEM_DECLARE_RUNTIME_CLASS(CKemDoc)

public:
  CKemDoc() = default;
  ~CKemDoc() override = default;

  const CMessageMap* GetMessageMap() const override;
  static const CMessageMap* GetThisMessageMap();

  // Starts the empty document; TRUE when the framework's start did.
  BOOL OnNewDocument() override;
  // Writes and reads nothing.
  void Serialize(CArchive& ar) override;
};
