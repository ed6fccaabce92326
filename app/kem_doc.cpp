/*
 * Makes CKemDoc creatable through its runtime class, as the document template requires.
 */
#include "app/kem_doc.h"

KEM_IMPLEMENT_DYNCREATE(CKemDoc, CDocument)
