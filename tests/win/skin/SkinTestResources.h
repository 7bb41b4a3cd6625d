#pragma once

// Pictures of skin_tests.rc; TestPictures.h gives their colours.
#define IDB_QUAD 301        // 4 x 2, 24 bits per pixel, eight colours
#define IDB_FACE_NORMAL 311 // 6 x 4, 24 bits per pixel, one colour each
#define IDB_FACE_PRESSED 312
#define IDB_FACE_HOVER 313
#define IDB_MISSING 399 // no such resource
