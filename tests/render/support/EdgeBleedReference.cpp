#include "tests/render/support/EdgeBleedReference.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace render_test {
namespace {

using Texel = std::array<double, 4>;

// A W x H float RGBA texture in memory-row order.
struct Texture {
  int width = 0;
  int height = 0;
  std::vector<Texel> texels;

  const Texel& at(int x, int y) const {
    x = std::min(std::max(x, 0), width - 1);
    y = std::min(std::max(y, 0), height - 1);
    return texels[static_cast<size_t>(y) * width + x];
  }
  // Bilinear filtering with normalised coordinates and clamp-to-edge addressing.
  Texel sample(double u, double v) const {
    const double x = u * width - 0.5;
    const double y = v * height - 0.5;
    const double x0 = std::floor(x);
    const double y0 = std::floor(y);
    const double fx = x - x0;
    const double fy = y - y0;
    const int ix = static_cast<int>(x0);
    const int iy = static_cast<int>(y0);
    Texel out{};
    for (int c = 0; c < 4; ++c) {
      out[c] = (1 - fx) * (1 - fy) * at(ix, iy)[c] + fx * (1 - fy) * at(ix + 1, iy)[c] +
               (1 - fx) * fy * at(ix, iy + 1)[c] + fx * fy * at(ix + 1, iy + 1)[c];
    }
    return out;
  }
};

Texture textureOf(const ofxhost::Image& image) {
  Texture t;
  t.width = image.width();
  t.height = image.height();
  t.texels.resize(static_cast<size_t>(t.width) * t.height);
  for (int y = 0; y < t.height; ++y) {
    for (int x = 0; x < t.width; ++x) {
      const float* p = image.pixel(image.bounds().x1 + x, image.bounds().y1 + y);
      t.texels[static_cast<size_t>(y) * t.width + x] = {p[0], p[1], p[2], p[3]};
    }
  }
  return t;
}

double clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }

// The texture with every colour divided by its alpha (alpha at or below 0 left as it is).
Texture unpremultipliedTexture(const Texture& in) {
  Texture out = in;
  for (Texel& t : out.texels) {
    if (t[3] > 0) {
      for (int c = 0; c < 3; ++c) t[c] /= t[3];
    }
  }
  return out;
}

// The matte as "matte_source" reads it: a picture and a channel of it.
struct MatteSource {
  const Texture* picture = nullptr;
  int channel = 0;  // 0 alpha, 1 inverted alpha, 2 luminance, 3 inverted luminance

  double value(const Texel& t) const {
    const double luminance = 0.2126 * t[0] + 0.7152 * t[1] + 0.0722 * t[2];
    switch (channel) {
      case 1:
        return 1.0 - t[3];
      case 2:
        return luminance;
      case 3:
        return 1.0 - luminance;
      default:
        return t[3];
    }
  }
  double at(double u, double v) const { return value(picture->sample(u, v)); }
};

MatteSource matteSourceOf(int choice, const Texture& source, const Texture* matte) {
  switch (choice) {
    case 1:
      return {&source, 0};
    case 2:
      return {&source, 1};
    case 3:
      return {matte, 0};
    case 4:
      return {matte, 1};
    case 5:
      return {matte, 2};
    case 6:
      return {matte, 3};
    default:
      return matte != nullptr ? MatteSource{matte, 0} : MatteSource{&source, 0};
  }
}

const int kOffsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

struct Seed {
  bool isSeed = false;
  double u = -2.0, v = -2.0;
};

// The seed pass: the threshold crossing towards the first neighbour across the boundary, of
// a value given at texture coordinates (the matte, or the distance when eroding).
template <class Value>
Seed seedAt(const Value& valueAt, int w, int h, int x, int y, double t) {
  const double u = (x + 0.5) / w, v = (y + 0.5) / h;
  const double ac = valueAt(u, v);
  for (const auto& o : kOffsets) {
    const double nu = u + o[0] * (1.0 / w), nv = v + o[1] * (1.0 / h);
    if (nu < 0 || nu > 1 || nv < 0 || nv > 1) continue;
    const double an = valueAt(nu, nv);
    if ((ac >= t) == (an >= t)) continue;
    const double d = an - ac;
    Seed s;
    s.isSeed = true;
    if (std::fabs(d) > 0.001) {
      const double k = clamp01((t - ac) / d);
      s.u = u + (nu - u) * k;
      s.v = v + (nv - v) * k;
    } else {
      s.u = u;
      s.v = v;
    }
    return s;
  }
  return Seed{};
}

std::vector<double> gaussianTable() {
  std::vector<double> lut(256);
  for (int i = 0; i < 256; ++i) lut[i] = std::round(std::exp(-std::pow(i / 42.5, 2.0)) * 1e8) / 1e8;
  return lut;
}

// One direction of the blur over the field (R < 0 marks "no seed").
Texture blurPass(const Texture& in, double r, bool horizontal) {
  if (r < 0.5) return in;
  static const std::vector<double> lut = gaussianTable();
  const int n = static_cast<int>(std::ceil(r + r));
  const double sigma = r / 3.0;
  Texture out = in;
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      const Texel& c = in.at(x, y);
      if (c[0] < 0) continue;
      Texel sum{};
      double weights = 0;
      for (int i = -n; i <= n; ++i) {
        const Texel& s = horizontal ? in.at(x + i, y) : in.at(x, y + i);
        if (s[0] < 0) continue;
        const double t = std::abs(i) / sigma;
        double w = 0;
        if (t < 6) {
          const double k = t * 42.5;
          const int j = static_cast<int>(k);
          w = j > 254 ? 0.0 : lut[j] + (k - j) * (lut[j + 1] - lut[j]);
        }
        for (int ch = 0; ch < 4; ++ch) sum[ch] += w * s[ch];
        weights += w;
      }
      if (weights >= 0.001) {
        for (int ch = 0; ch < 4; ++ch) out.texels[static_cast<size_t>(y) * in.width + x][ch] = sum[ch] / weights;
      }
    }
  }
  return out;
}

Texel sampleBlurred(const Texture& s, double cu, double cv) {
  static const double kWeights[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
  Texel sum{};
  for (int j = -1; j <= 1; ++j) {
    for (int i = -1; i <= 1; ++i) {
      const Texel tap = s.sample(clamp01(cu + i * (1.0 / s.width)), clamp01(cv + j * (1.0 / s.height)));
      for (int c = 0; c < 4; ++c) sum[c] += kWeights[j + 1][i + 1] * tap[c];
    }
  }
  for (double& c : sum) c *= 0.0625;
  return sum;
}

}  // namespace

ReferenceFrame renderReference(const ofxhost::Image& sourceImage, const ofxhost::Image& matteImage,
                               const EdgeBleedSettings& settings) {
  return renderReference(sourceImage, &matteImage, settings);
}

ReferenceFrame renderReference(const ofxhost::Image& sourceImage, const ofxhost::Image* matteImage,
                               const EdgeBleedSettings& settings) {
  const Texture rawSource = textureOf(sourceImage);
  const Texture source = settings.sourcePremultiplied ? unpremultipliedTexture(rawSource) : rawSource;
  Texture matteTexture;
  if (matteImage != nullptr) matteTexture = textureOf(*matteImage);
  const MatteSource matte =
      matteSourceOf(settings.matteSource, rawSource, matteImage != nullptr ? &matteTexture : nullptr);
  const int w = source.width, h = source.height;
  const double t = settings.threshold;
  const double diag = std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h);
  const double cap = settings.maxDistance > 0 ? settings.maxDistance * diag : 0.0;
  const double limit = settings.maxDistance > 0 ? settings.maxDistance * diag : 1.0e10;

  ReferenceFrame frame;
  frame.width = w;
  frame.height = h;
  frame.low.assign(static_cast<size_t>(w) * h * 4, 1e30);
  frame.high.assign(static_cast<size_t>(w) * h * 4, -1e30);

  std::vector<Seed> seeds(static_cast<size_t>(w) * h);
  std::vector<std::array<double, 2>> points;
  auto findSeeds = [&](const auto& valueAt, double level) {
    points.clear();
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        Seed& s = seeds[static_cast<size_t>(y) * w + x];
        s = seedAt(valueAt, w, h, x, y, level);
        if (s.isSeed) points.push_back({s.u, s.v});
      }
    }
  };
  findSeeds([&](double u, double v) { return matte.at(u, v); }, t);
  std::vector<bool> insideAt(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) insideAt[static_cast<size_t>(y) * w + x] = matte.at((x + 0.5) / w, (y + 0.5) / h) >= t;
  }

  // Erode: the exact signed distance to the boundary points (to its own seed on a seed pixel),
  // and new seeds where it crosses -erode; inside is then a distance below -erode.
  const double erode = settings.erode * settings.renderScale;
  if (erode != 0.0 && !points.empty()) {
    std::vector<double> distance(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const size_t i = static_cast<size_t>(y) * w + x;
        const double u = (x + 0.5) / w, v = (y + 0.5) / h;
        double best = 1e10;
        if (seeds[i].isSeed) {
          best = std::hypot((u - seeds[i].u) * w, (v - seeds[i].v) * h);
        } else {
          for (const auto& p : points) best = std::min(best, std::hypot((u - p[0]) * w, (v - p[1]) * h));
        }
        distance[i] = insideAt[i] ? -best : best;
      }
    }
    // The crossing test reads neighbours at texel centres only, where no filtering happens.
    auto distanceAt = [&](double u, double v) {
      const int x = std::min(std::max(static_cast<int>(std::floor(u * w)), 0), w - 1);
      const int y = std::min(std::max(static_cast<int>(std::floor(v * h)), 0), h - 1);
      return -distance[static_cast<size_t>(y) * w + x];  // above the level is inside
    };
    findSeeds(distanceAt, erode);
    for (size_t i = 0; i < insideAt.size(); ++i) insideAt[i] = distance[i] < -erode;
  }
  frame.seedCount = static_cast<int>(points.size());

  const double blurRadius = settings.blurRadius * settings.renderScale;
  const double maskSoftness = std::max(blurRadius, 1.0);

  // Where Mirror samples for an outside pixel (u, v) with the seed (su, sv): the pixel reflected
  // through the seed, clamped into the frame, where that lies inside the matte. Where it lies
  // outside (the pixel is farther from the edge than the element is thick along the reflected
  // ray), the effect folds the sample back into the element along the ray, as a mirrored
  // texture repeats, or holds it at the seed: the model accepts the reflection itself (it may
  // lie within a fraction of a pixel of the edge, where the effect keeps it), the seed and
  // every point of the ray from the seed to the reflection that lies inside the matte.
  auto mirrorSamplePoints = [&](double su, double sv, double u, double v) {
    const double qu = clamp01(2 * su - u), qv = clamp01(2 * sv - v);
    std::vector<std::array<double, 2>> points{{qu, qv}};
    if (matte.at(qu, qv) >= t) return points;
    points.push_back({su, sv});
    const double length = std::hypot((qu - su) * w, (qv - sv) * h);
    const int steps = static_cast<int>(std::ceil(length * 8.0));
    for (int k = 1; k < steps; ++k) {
      const double a = static_cast<double>(k) / steps;
      const double cu = su + (qu - su) * a, cv = sv + (qv - sv) * a;
      if (matte.at(cu, cv) >= t) points.push_back({cu, cv});
    }
    return points;
  };

  // The extend kernel and the blend, for one field texel at pixel (u, v): every output the
  // effect may give there.
  auto extend = [&](const Texel& f, double u, double v) {
    const Texel p = source.sample(u, v);
    std::vector<Texel> outputs;
    if (settings.outputMode == 3) {
      const bool inside = f[2] < 0;
      double m = 0.0;
      if (f[0] >= 0 && !(!inside && std::fabs(f[2]) > limit)) {
        m = settings.preserveInside ? clamp01(f[2] / maskSoftness + 0.5) : 1.0;
      }
      outputs.push_back({m, m, m, m});
    } else if (settings.outputMode == 1) {
      const double g = clamp01((f[2] / (diag * 0.1)) * 0.5 + 0.5);
      outputs.push_back({g, g, g, f[3]});
    } else if (settings.outputMode == 2) {
      outputs.push_back(f[0] >= 0 ? Texel{f[0], f[1], 0.0, f[3]} : Texel{0.0, 0.0, 0.0, f[3]});
    } else {
      const bool inside = f[2] < 0;
      if (settings.preserveInside && inside) {
        outputs.push_back(p);
      } else if (!inside && std::fabs(f[2]) > limit) {
        outputs.push_back(f[0] < 0 ? Texel{0, 0, 0, 0} : sampleBlurred(source, f[0], f[1]));
      } else if (f[0] < 0) {
        outputs.push_back(p);
      } else if (settings.mode == 0) {
        outputs.push_back(sampleBlurred(source, f[0], f[1]));
      } else if (inside) {
        outputs.push_back(sampleBlurred(source, clamp01(2 * f[0] - u), clamp01(2 * f[1] - v)));
      } else {
        for (const auto& c : mirrorSamplePoints(f[0], f[1], u, v)) outputs.push_back(sampleBlurred(source, c[0], c[1]));
      }
      for (Texel& out : outputs) {
        if (settings.outputAlpha == 1) out[3] = matte.at(u, v);
        if (settings.outputAlpha == 2) out[3] = 1.0;
        if (settings.premultiplyOutput) {
          for (int c = 0; c < 3; ++c) out[c] *= out[3];
        }
      }
    }
    // The blend mixes with the Source as the host delivered it.
    if (settings.blend < 1.0) {
      const Texel raw = rawSource.sample(u, v);
      for (Texel& out : outputs) {
        for (int c = 0; c < 3; ++c) out[c] = settings.blend * out[c] + (1 - settings.blend) * raw[c];
      }
    }
    return outputs;
  };
  auto widen = [&](int x, int y, const std::vector<Texel>& outputs) {
    const size_t i = (static_cast<size_t>(y) * w + x) * 4;
    for (const Texel& out : outputs) {
      for (int c = 0; c < 4; ++c) {
        frame.low[i + c] = std::min(frame.low[i + c], out[c]);
        frame.high[i + c] = std::max(frame.high[i + c], out[c]);
      }
    }
  };

  // The field with the nearest seed (brute force), and every accepted alternative.
  Texture field;
  field.width = w;
  field.height = h;
  field.texels.resize(static_cast<size_t>(w) * h);
  std::vector<std::vector<Texel>> alternatives(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      const double u = (x + 0.5) / w, v = (y + 0.5) / h;
      const bool inside = insideAt[i];
      const double alpha = source.sample(u, v)[3];
      const double sign = inside ? -1.0 : 1.0;
      const Seed& own = seeds[i];
      if (own.isSeed) {
        field.texels[i] = {own.u, own.v, sign * 0.001, alpha};
        alternatives[i].push_back(field.texels[i]);
        continue;
      }
      double best = 1e10;
      std::array<double, 2> nearest{-2.0, -2.0};
      for (const auto& p : points) {
        const double d = std::hypot((u - p[0]) * w, (v - p[1]) * h);
        if (d < best) {
          best = d;
          nearest = p;
        }
      }
      const bool capped = cap > 0 && best > cap;
      field.texels[i] = {nearest[0], nearest[1], sign * (capped ? cap : best), alpha};
      if (points.empty() && cap > 0) field.texels[i][2] = sign * cap;
      alternatives[i].push_back(field.texels[i]);
      // Beyond the cap the flood may also never reach the pixel with a seed.
      if (capped) alternatives[i].push_back({-2.0, -2.0, sign * cap, alpha});
      for (const auto& p : points) {
        const double d = std::hypot((u - p[0]) * w, (v - p[1]) * h);
        if (capped || d <= best + kNearestSlack) {
          alternatives[i].push_back({p[0], p[1], sign * (capped ? cap : d), alpha});
        }
      }
    }
  }

  const Texture blurred = blurPass(blurPass(field, blurRadius, true), blurRadius, false);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double u = (x + 0.5) / w, v = (y + 0.5) / h;
      widen(x, y, extend(blurred.at(x, y), u, v));
      for (const Texel& f : alternatives[static_cast<size_t>(y) * w + x]) widen(x, y, extend(f, u, v));
    }
  }
  return frame;
}

}  // namespace render_test
