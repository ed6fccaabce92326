// A way into CInputView for tests, kept out of its contract: the program
// never uses it.
#pragma once

// Sets the function that a view calls with a descriptor of its file right
// after mapping it, before any of it is read (nullptr: none), so that a test
// can change the file at a known point.
void SetAfterMappingForTest(void (*pfnAfterMapping)(int hFile));
