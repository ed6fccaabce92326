// CKemView: Kem's view, the empty form of dialog template 101. On its first
// update it shrinks the frame to the form's size, never growing it.
#pragma once

#include "framework/ui/view.h"

class CKemView : public CFormView {
  KEM_DECLARE_RUNTIME_CLASS(CKemView)

public:
  CKemView();

  // The form's first update, then the frame laid out again and shrunk to the form.
  void OnInitialUpdate() override;
};
