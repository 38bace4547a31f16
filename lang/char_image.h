// The character label image: a candidate character as one byte per pixel,
// 0 for background and, for ink, the 1-based number of the member fragment
// that covers the pixel. Every classifier that looks at a character's
// pixels works on it. This file holds the image and its basic operations:
// creation and growth, rendering from fragments, copying, cropping to the
// ink and pasting.
//
// Images are plain row-major byte arrays without margins (pixel (x, y) at
// y * width + x). Buffers only grow, so an image reused for several
// renderings allocates once. All memory comes from MemCalloc.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/chunk.h"
#include "tvk/row_span.h"
#include "tvk/types.h"

namespace tvk {

struct CharLabelImage {
  int16_t user1, user2;  // belong to the image's users; CharImgCopy carries them
  uint16_t width;
  uint16_t height;
  uint32_t capacity;  // bytes of the pixel buffer
  uint32_t user3;
  uint8_t* pixels;
};

// Largest label a rendered member gets; later members share it.
inline constexpr int kCharImgMaxLabel = 255;

// A zero-filled image of width x height in *slot: 0, or 1 when the slot
// already holds an image or memory runs out.
int CharImgNew(CharLabelImage** slot, int width, int height);
// Frees the image in *slot (if any) and clears the slot.
void CharImgFree(CharLabelImage** slot);
// Ensures capacity for n bytes: a smaller buffer is replaced by a new
// zero-filled one (old pixels are lost). 0 or -130.
int CharImgReserve(CharLabelImage* image, size_t n);
// Sizes the image to the chunk's box, clears it and writes every member's
// span pixels inside the box with the member's label (1, 2, ... capped at
// 255); sets the chunk's pixel count. 0, or -130 when the buffer cannot
// grow (the image is then left as it was and the count is not changed).
int CharImgRender(Schunk* chunk, CharLabelImage* image);
// Writes label at every span pixel of the fragment with 0 <= row - top <
// height and 0 <= column - left < width of a buffer of width columns.
// Returns the number of pixels written.
int CharImgRenderFragment(int top, int height, int left, int width, uint8_t label, const Fragment* fragment,
                          uint8_t* buffer);
// Sizes the image to box (without clearing what the buffer holds) and
// renders fragments into it: with n > 0 and an array, the first min(n, 255)
// entries with labels k + 1, skipping (but numbering) fragments whose status
// carries 0x2; otherwise the list starting at `list` (linked by next) with
// labels 1..255, stopping before a 256th. 0 or -130.
int CharImgRenderFragments(const Box& box, const Fragment* list, CharLabelImage* image, int n,
                           const Fragment* const* fragments);
// Makes target a copy of source (size, pixels and user words): 0, or 1 when
// the target cannot be grown.
int CharImgCopy(CharLabelImage* target, const CharLabelImage* source);
// Crops the image in place to the box of its non-zero pixels and returns
// the box's top-left corner in the old image: 1, or 0 for an image without
// ink (unchanged).
int CharImgInkBox(CharLabelImage* image, int* top, int* left);
// Copies every non-zero source pixel to (x + column, y + row) of the target
// where that lies inside it.
void CharImgPaste(const CharLabelImage* source, CharLabelImage* target, int x, int y);
// Copies rows 0..rows-1 of source into target, which must be as wide as
// source and hold at least that many rows.
void CharImgCopyRows(const CharLabelImage* source, CharLabelImage* target, int rows);
// Number of non-zero pixels.
int CharImgInkCount(const CharLabelImage* image);
// Number of non-zero bytes among the n from pixels.
size_t CharImgCountInk(const uint8_t* pixels, size_t n);

}  // namespace tvk
