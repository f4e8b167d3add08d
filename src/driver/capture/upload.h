// upload.h - the forms --upload gives: what the large video sites' upload
// recommendations ask for at 1080, 1440 and 2160 lines, 60 fps, 16:9.
//
// The show stays 4:3 and is pillarboxed to 16:9. The video is constant-rate
// H.264 with filler: its rate is 4/3 of the recommended floor and its buffer a
// quarter of a second, so even a window that starts with the buffer empty and
// ends with it full holds the floor's worth of bits.
#pragma once

#include <cstdint>

struct UploadForm {
  int32_t lines;          // what --upload names
  int32_t width, height;  // the show's frames, before the padding
  int32_t floorKbps;      // the recommendation at 60 fps
  int32_t rateKbps;       // what the encoder is held to
};

constexpr UploadForm kUploadForms[] = {
    {1080, 1440, 1080, 12000, 16000},
    {1440, 1920, 1440, 24000, 32000},
    {2160, 2880, 2160, 53000, 70700},
};

constexpr int32_t kUploadFps = 60;
constexpr int32_t kUploadPadW = 16, kUploadPadH = 9;
// Closed GOPs of half a second, two B-frames in a row.
constexpr int32_t kUploadGop = 30;
constexpr int32_t kUploadBFrames = 2;

// The form for `lines`; nullptr when there is none.
inline const UploadForm* FindUploadForm(int32_t lines) {
  for (const UploadForm& form : kUploadForms)
    if (form.lines == lines) return &form;
  return nullptr;
}
