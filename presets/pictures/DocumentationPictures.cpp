// Renders the before-and-after pictures of the documentation page with the built bundle:
//
//   eb_documentation_pictures <bundle> <output folder> <preset file>...
//
// Writes source.png and matte.png (a colourful element with unusable dark stripes around
// it, and its matte), then one picture per factory preset, named after the preset in lower
// case with blanks turned into '-' ("Soft Stretch.xml" gives soft-stretch.png), and the pair
// tight-box-source.png / tight-box-project.png: the element delivered in the tight box around
// its matte (a grey checker where the image has no pixels), and Output Region "Project" filling
// it out to the format, and grainy-plate.png with grainy-detail-0.png / grainy-detail-1.png:
// a plate with grain everywhere, filled with Detail 0 and with Detail 1. Exits with status 1
// and a message on the first failure.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/Bundle.h"
#include "host/EffectInstance.h"
#include "host/Image.h"
#include "host/ImageFile.h"
#include "host/Regions.h"
#include "presets/PresetManager.h"

namespace {

const int kWidth = 240;
const int kHeight = 160;
const double kPi = 3.14159265358979323846;

// A lumpy closed outline around the centre, in pixels.
double outlineRadius(double angle) { return 52.0 + 11.0 * std::sin(3.0 * angle) + 6.0 * std::cos(5.0 * angle + 0.7); }

double matteAlpha(int x, int y) {
  const double dx = x + 0.5 - kWidth * 0.5;
  const double dy = y + 0.5 - kHeight * 0.5;
  const double edge = outlineRadius(std::atan2(dy, dx));
  return std::fmax(0.0, std::fmin(1.0, edge - std::hypot(dx, dy) + 0.5));
}

void hue(double h, float rgb[3]) {
  h = (h - std::floor(h)) * 6.0;
  const int sector = static_cast<int>(h) % 6;
  const float f = static_cast<float>(h - std::floor(h));
  const float table[6][3] = {{1, f, 0}, {1 - f, 1, 0}, {0, 1, f}, {0, 1 - f, 1}, {f, 0, 1}, {1, 0, 1 - f}};
  for (int i = 0; i < 3; ++i) rgb[i] = table[sector][i];
}

ofxhost::Image makeSource() {
  ofxhost::Image image({0, 0, kWidth, kHeight});
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      float* p = image.pixel(x, y);
      const double dx = x + 0.5 - kWidth * 0.5;
      const double dy = y + 0.5 - kHeight * 0.5;
      if (matteAlpha(x, y) > 0.0) {
        float rgb[3];
        hue(std::atan2(dy, dx) / (2.0 * kPi), rgb);
        const float ring = 0.75f + 0.25f * static_cast<float>(std::cos(std::hypot(dx, dy) * 0.35));
        for (int i = 0; i < 3; ++i) p[i] = rgb[i] * ring;
      } else {
        // What Edge Bleed replaces: dark stripes that belong to nothing.
        const float stripe = ((x + y) / 6) % 2 == 0 ? 0.12f : 0.2f;
        p[0] = p[1] = p[2] = stripe;
      }
      p[3] = 1.0f;
    }
  }
  return image;
}

ofxhost::Image makeMatte() {
  ofxhost::Image image({0, 0, kWidth, kHeight});
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      float* p = image.pixel(x, y);
      p[0] = p[1] = p[2] = 1.0f;
      p[3] = static_cast<float>(matteAlpha(x, y));
    }
  }
  return image;
}

// A reproducible grain value in [-0.5, 0.5) per pixel and salt.
float grainAt(int x, int y, int salt) {
  uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
               static_cast<uint32_t>(salt) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<float>(h & 0xffffffu) / 16777216.0f - 0.5f;
}

// A photographic plate stand-in for the same matte: a warm element on a cool backdrop, both
// with grain, as a scanned or digital plate has it everywhere.
ofxhost::Image makeGrainyPlate() {
  ofxhost::Image image({0, 0, kWidth, kHeight});
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      float* p = image.pixel(x, y);
      const double dx = x + 0.5 - kWidth * 0.5;
      const double dy = y + 0.5 - kHeight * 0.5;
      float base[3];
      if (matteAlpha(x, y) > 0.0) {
        const float shade = 0.55f + 0.2f * static_cast<float>(std::cos(2.0 * std::atan2(dy, dx)));
        base[0] = 0.9f * shade;
        base[1] = 0.6f * shade;
        base[2] = 0.35f * shade;
      } else {
        base[0] = 0.25f + 0.1f * y / kHeight;
        base[1] = 0.35f;
        base[2] = 0.5f - 0.15f * x / kWidth;
      }
      const float grain = 0.2f * grainAt(x, y, 1);
      const float tint = 0.06f * grainAt(x, y, 2);
      p[0] = base[0] + grain + tint;
      p[1] = base[1] + grain;
      p[2] = base[2] + grain - tint;
      p[3] = 1.0f;
    }
  }
  return image;
}

// A matte as a grey picture (its alpha as white on black, opaque): the matte itself is white
// with its shape in alpha, which a page with a white background shows as nothing.
ofxhost::Image greyPicture(const ofxhost::Image& matte) {
  ofxhost::Image image = matte;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      float* p = image.pixel(image.bounds().x1 + x, image.bounds().y1 + y);
      p[0] = p[1] = p[2] = p[3];
      p[3] = 1.0f;
    }
  }
  return image;
}

// The picture a preset gives: its file name without ".xml", lower case, blanks as '-'.
std::string pictureName(const std::string& presetPath) {
  std::string name = presetPath.substr(presetPath.find_last_of('/') + 1);
  if (PresetManager::endsWith(name, ".xml")) name.resize(name.size() - 4);
  for (char& c : name) {
    if (c == ' ') c = '-';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name + ".png";
}

void applyPreset(ofxhost::EffectInstance& instance, const std::string& presetPath) {
  std::string effect;
  std::string version;
  const std::map<std::string, ParameterValue> values = PresetManager::loadPreset(presetPath, effect, version);
  if (values.empty()) throw std::runtime_error("cannot read preset " + presetPath);
  for (const auto& entry : values) {
    ofxhost::Param* param = instance.param(entry.first);
    if (param == nullptr) throw std::runtime_error(presetPath + " names an unknown parameter " + entry.first);
    switch (param->kind()) {
      case ofxhost::ParamKind::Double:
        instance.setDouble(entry.first, entry.second.asDouble());
        break;
      case ofxhost::ParamKind::Int:
      case ofxhost::ParamKind::Choice:
        instance.setInt(entry.first, entry.second.asInt());
        break;
      case ofxhost::ParamKind::Boolean:
        instance.setBool(entry.first, entry.second.asBool());
        break;
      default:
        throw std::runtime_error(presetPath + ": parameter " + entry.first + " has an unexpected kind");
    }
  }
}

// The box around the matte's non-zero pixels, two pixels wider on every side.
OfxRectI matteBox(const ofxhost::Image& matte) {
  OfxRectI box{kWidth, kHeight, 0, 0};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (matte.pixel(x, y)[3] <= 0.0f) continue;
      box =
          OfxRectI{std::min(box.x1, x - 2), std::min(box.y1, y - 2), std::max(box.x2, x + 3), std::max(box.y2, y + 3)};
    }
  }
  return box;
}

// `picture`'s pixels inside `box` as an image of that box.
ofxhost::Image cropped(const ofxhost::Image& picture, const OfxRectI& box) {
  ofxhost::Image image(box);
  for (int y = box.y1; y < box.y2; ++y) {
    for (int x = box.x1; x < box.x2; ++x) {
      for (int c = 0; c < 4; ++c) image.pixel(x, y)[c] = picture.pixel(x, y)[c];
    }
  }
  return image;
}

// A frame-sized picture of `element` at its bounds, with a grey checker where it has no pixels.
ofxhost::Image onChecker(const ofxhost::Image& element) {
  ofxhost::Image image({0, 0, kWidth, kHeight});
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      float* p = image.pixel(x, y);
      const float* e = element.pixel(x, y);
      const float checker = ((x / 8 + y / 8) % 2 == 0) ? 0.55f : 0.7f;
      for (int c = 0; c < 3; ++c) p[c] = e != nullptr ? e[c] : checker;
      p[3] = 1.0f;
    }
  }
  return image;
}

// The element in the tight box around its matte, filled out to the format by Output Region
// "Project" (the project is the format; the output is the region the plug-in declares).
void renderTightBox(ofxhost::Bundle& bundle, const ofxhost::Image& source, const std::shared_ptr<ofxhost::Image>& matte,
                    const std::string& folder) {
  const auto element = std::make_shared<ofxhost::Image>(cropped(source, matteBox(*matte)));
  ofxhost::writeImageFile(folder + "/tight-box-source.png", onChecker(*element));
  OfxStatus status = kOfxStatOK;
  std::unique_ptr<ofxhost::EffectInstance> instance =
      bundle.plugin(0).createInstance("OfxImageEffectContextGeneral", &status);
  if (instance == nullptr) throw std::runtime_error("cannot create an instance: status " + std::to_string(status));
  instance->setProject(OfxPointD{double(kWidth), double(kHeight)});
  instance->setInt("output_region", 1);
  instance->setClipImage("Source", element);
  instance->setClipImage("Matte", matte);
  instance->allocateOutput(ofxhost::outputRegion(*instance, 1.0));
  status = instance->render();
  if (status != kOfxStatOK)
    throw std::runtime_error("rendering the tight box failed: status " + std::to_string(status));
  ofxhost::writeImageFile(folder + "/tight-box-project.png", *instance->clipImage("Output"));
}

// The grainy plate filled with Detail 0 and 1 (every other control at its default).
void renderGrainyPlate(ofxhost::Bundle& bundle, const std::shared_ptr<ofxhost::Image>& matte,
                       const std::string& folder) {
  const auto plate = std::make_shared<ofxhost::Image>(makeGrainyPlate());
  ofxhost::writeImageFile(folder + "/grainy-plate.png", *plate);
  for (const int detail : {0, 1}) {
    OfxStatus status = kOfxStatOK;
    std::unique_ptr<ofxhost::EffectInstance> instance =
        bundle.plugin(0).createInstance("OfxImageEffectContextGeneral", &status);
    if (instance == nullptr) throw std::runtime_error("cannot create an instance: status " + std::to_string(status));
    instance->setDouble("detail", detail);
    instance->setClipImage("Source", plate);
    instance->setClipImage("Matte", matte);
    const auto output = std::make_shared<ofxhost::Image>(OfxRectI{0, 0, kWidth, kHeight});
    instance->setClipImage("Output", output);
    status = instance->render();
    if (status != kOfxStatOK)
      throw std::runtime_error("rendering the grainy plate failed: status " + std::to_string(status));
    ofxhost::writeImageFile(folder + "/grainy-detail-" + std::to_string(detail) + ".png", *output);
  }
}

void run(const std::string& bundlePath, const std::string& folder, const std::vector<std::string>& presets) {
  const auto source = std::make_shared<ofxhost::Image>(makeSource());
  const auto matte = std::make_shared<ofxhost::Image>(makeMatte());
  ofxhost::writeImageFile(folder + "/source.png", *source);
  ofxhost::writeImageFile(folder + "/matte.png", greyPicture(*matte));

  std::unique_ptr<ofxhost::Bundle> bundle = ofxhost::Bundle::open(bundlePath);
  if (bundle->pluginCount() != 1) throw std::runtime_error("expected one plug-in in " + bundlePath);
  renderTightBox(*bundle, *source, matte, folder);
  renderGrainyPlate(*bundle, matte, folder);
  for (const std::string& preset : presets) {
    // A fresh instance per preset, so every picture starts from the defaults.
    OfxStatus status = kOfxStatOK;
    std::unique_ptr<ofxhost::EffectInstance> instance =
        bundle->plugin(0).createInstance("OfxImageEffectContextGeneral", &status);
    if (instance == nullptr) throw std::runtime_error("cannot create an instance: status " + std::to_string(status));
    applyPreset(*instance, preset);
    instance->setClipImage("Source", source);
    instance->setClipImage("Matte", matte);
    const auto output = std::make_shared<ofxhost::Image>(OfxRectI{0, 0, kWidth, kHeight});
    instance->setClipImage("Output", output);
    status = instance->render();
    if (status != kOfxStatOK)
      throw std::runtime_error("rendering " + preset + " failed: status " + std::to_string(status));
    ofxhost::writeImageFile(folder + "/" + pictureName(preset), *output);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <bundle> <output folder> <preset file>...\n", argv[0]);
    return 1;
  }
  try {
    run(argv[1], argv[2], std::vector<std::string>(argv + 3, argv + argc));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 1;
  }
  return 0;
}
