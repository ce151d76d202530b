// Times the runtime layer, the buffer manager and the final pass at 1920x1080 and 3840x2160:
// on the CPU backend always, and on CUDA when a device is present (otherwise the CUDA
// figures are skipped with a note). Figures are printed, never asserted.
//
// - TextureFetch/centre: a flood-shaped pass, nine reads on texel centres per pixel (the
//   fast path), one surface write; TextureFetch/offcentre: the same with every read between
//   texels (general bilinear fetch).
// - Copy/toArray, Copy/fromArray: one frame through 2D copies with a padded row pitch.
// - BufferManager/steady: a frame's buffer acquisition at an unchanged size plus the final
//   array-to-buffer copy.
// - FinalPass: the blend pass with a source (copies in, kernel, copy back).
// - Frame/synthetic: 13 + 2 + 1 flood-shaped passes ping-ponging through a buffer manager,
//   the final copy and the final pass: the runtime's share of a whole frame.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/RuntimeBenchLaunch.h"
#include "gpu/KernelParameters.h"
#include "gpu/RenderBufferManager.h"
#include "gpu/RenderBufferManagerCUDA.h"
#include "gpu/runtime/CpuRuntime.h"

namespace {

struct Size {
  int width, height;
};
// The two frame sizes every benchmark is registered at; registerAll turns each into a name suffix
// such as "/1920x1080".
constexpr Size kSizes[] = {{1920, 1080}, {3840, 2160}};

// Any runtime error aborts the whole program with the failing step's name, because the benchmark
// bodies have no error path and would otherwise time broken work.
void check(gpu::Error e, const char* what) {
  if (e != gpu::Error::Success) {
    std::fprintf(stderr, "%s failed: %s\n", what, gpu::errorString(e));
    std::abort();
  }
}

// A device frame with random pixels and rows padded by 64 bytes.
struct DeviceFrame {
  // The pitch is a row of float4 pixels (16 bytes each) plus 64 bytes: at 1920 wide that is 30720
  // + 64 = 30784 bytes. The host vector holds pitch / 4 floats per row, so the padding is filled
  // too. The fixed seed 7 gives every frame the same content on each run.
  DeviceFrame(gpu::Runtime& rt, int w, int h) : runtime(rt), width(w), height(h), pitch(w * 16 + 64) {
    check(rt.malloc(&data, pitch * h), "malloc");
    std::vector<float> host(pitch / 4 * static_cast<size_t>(h));
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(0.0f, 1.0f);
    for (float& f : host) f = dist(rng);
    check(rt.memcpy(data, host.data(), host.size() * 4, gpu::MemcpyKind::HostToDevice), "memcpy");
  }
  // The error from free is dropped, since a destructor has nowhere to report it.
  ~DeviceFrame() { (void)runtime.free(data); }
  float* pixels() const { return static_cast<float*>(data); }
  gpu::Runtime& runtime;
  int width, height;
  size_t pitch;
  void* data = nullptr;
};

// An array with a texture (standard settings) and a surface.
struct TexturedArray {
  // The array is allocated with surface load/store so that the surface below can write it, while
  // the texture reads the same array.
  TexturedArray(gpu::Runtime& rt, int w, int h) : runtime(rt) {
    check(rt.mallocArray(&array, gpu::float4ChannelDesc(), w, h, gpu::kArraySurfaceLoadStore), "mallocArray");
    check(rt.createTextureObject(&texture, gpu::ResourceDesc::forArray(array), gpu::TextureDesc::standard()),
          "texture");
    check(rt.createSurfaceObject(&surface, array), "surface");
  }
  // The texture and surface made on the array are released before the array itself.
  ~TexturedArray() {
    (void)runtime.destroyTextureObject(texture);
    (void)runtime.destroySurfaceObject(surface);
    (void)runtime.freeArray(array);
  }
  gpu::Runtime& runtime;
  gpu::Array array = nullptr;
  gpu::TextureObject texture = 0;
  gpu::SurfaceObject surface = 0;
};

// Both counters are totals over all iterations marked kIsRate, so the library divides them by the
// elapsed time. A zero itemsPerFrame leaves out Mfetch/s.
void setFrameCounters(benchmark::State& state, const Size& s, double itemsPerFrame) {
  state.counters["Mpix/s"] = benchmark::Counter(static_cast<double>(s.width) * s.height * state.iterations() / 1e6,
                                                benchmark::Counter::kIsRate);
  if (itemsPerFrame > 0)
    state.counters["Mfetch/s"] =
        benchmark::Counter(itemsPerFrame * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

// The input array is filled once, before timing; only the kernel and its synchronisation are
// inside the loop.
void textureFetch(benchmark::State& state, gpu::Runtime* rt, Size s, bool centre) {
  DeviceFrame frame(*rt, s.width, s.height);
  TexturedArray in(*rt, s.width, s.height), out(*rt, s.width, s.height);
  check(rt->memcpy2DToArray(in.array, 0, 0, frame.data, frame.pitch, s.width * 16, s.height,
                            gpu::MemcpyKind::DeviceToDevice),
        "fill");
  // The offsets are passed normalised by the size. At 1920 wide, 4.0 / 1920 is a whole 4 texels,
  // so reads stay on texel centres, while 4.37 leaves a 0.37 fraction that forces a bilinear
  // blend.
  const float k = centre ? 4.0f : 4.37f;
  for (auto _ : state) {
    launchNineFetch(*rt, s.width, s.height, in.texture, out.surface, k / s.width, k / s.height);
    check(rt->getLastError(), "launch");
    // Synchronising each iteration makes the time include the kernel's completion, not just its
    // launch.
    check(rt->streamSynchronize(nullptr), "sync");
  }
  // Nine fetches per pixel, matching the kernel's reads.
  setFrameCounters(state, s, 9.0 * s.width * s.height);
}

void copyToArray(benchmark::State& state, gpu::Runtime* rt, Size s) {
  DeviceFrame frame(*rt, s.width, s.height);
  TexturedArray target(*rt, s.width, s.height);
  for (auto _ : state) {
    check(rt->memcpy2DToArrayAsync(target.array, 0, 0, frame.data, frame.pitch, s.width * 16, s.height,
                                   gpu::MemcpyKind::DeviceToDevice, nullptr),
          "copy");
    check(rt->streamSynchronize(nullptr), "sync");
  }
  // Only the payload (width × 16 bytes per row) is counted, not the 64 padding bytes of each
  // pitched row.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.width) * s.height * 16);
}

void copyFromArray(benchmark::State& state, gpu::Runtime* rt, Size s) {
  DeviceFrame frame(*rt, s.width, s.height);
  TexturedArray source(*rt, s.width, s.height);
  for (auto _ : state) {
    check(rt->memcpy2DFromArrayAsync(frame.data, frame.pitch, source.array, 0, 0, s.width * 16, s.height,
                                     gpu::MemcpyKind::DeviceToDevice, nullptr),
          "copy");
    check(rt->streamSynchronize(nullptr), "sync");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.width) * s.height * 16);
}

// The size never changes, but the pass count alternates between 13 and 2 from one iteration to the
// next, so each acquisition differs from the one before it.
void bufferManagerSteady(benchmark::State& state, gpu::Runtime* rt, Size s) {
  DeviceFrame frame(*rt, s.width, s.height);
  RenderBufferManager manager(*rt);
  int passes = 13;
  for (auto _ : state) {
    if (!manager.initializeCUDA(s.width, s.height, nullptr, frame.data, passes)) std::abort();
    if (!manager.copyFinalArrayToBuffer(nullptr, passes, frame.pixels(), s.width, s.height,
                                        static_cast<int>(frame.pitch)))
      std::abort();
    passes = passes == 13 ? 2 : 13;
  }
  setFrameCounters(state, s, 0);
}

// The memset zeroes every field, so the final pass sees zero in all parameters except the size and
// the blend set here.
SystemParameters blendParams(Size s, float blend) {
  SystemParameters p;
  std::memset(&p, 0, sizeof(p));
  p.width = s.width;
  p.height = s.height;
  p.globalBlend = blend;
  return p;
}

// The static form of the final pass, called on the default stream (nullptr), with both frames
// keeping their padded pitch.
void finalPass(benchmark::State& state, gpu::Runtime* rt, Size s) {
  DeviceFrame source(*rt, s.width, s.height), output(*rt, s.width, s.height);
  const SystemParameters p = blendParams(s, 0.5f);
  for (auto _ : state) {
    if (!RenderBufferManagerCUDA::applyFinalProcessing(*rt, nullptr, &p, source.pixels(), output.pixels(), s.width,
                                                       s.height, static_cast<int>(source.pitch),
                                                       static_cast<int>(output.pitch)))
      std::abort();
  }
  setFrameCounters(state, s, 0);
}

void syntheticFrame(benchmark::State& state, gpu::Runtime* rt, Size s) {
  DeviceFrame source(*rt, s.width, s.height), output(*rt, s.width, s.height);
  TexturedArray sourceTexture(*rt, s.width, s.height);
  check(rt->memcpy2DToArray(sourceTexture.array, 0, 0, source.data, source.pitch, s.width * 16, s.height,
                            gpu::MemcpyKind::DeviceToDevice),
        "fill");
  RenderBufferManager manager(*rt);
  const SystemParameters p = blendParams(s, 0.5f);
  // Three runs of 13, 2 and 1 passes, 16 in all, which is why the counters count 16 × 9 fetches
  // per pixel.
  const int runs[] = {13, 2, 1};
  for (auto _ : state) {
    for (int passes : runs) {
      if (!manager.initializeCUDA(s.width, s.height, nullptr, output.data, passes)) std::abort();
      for (int pass = 0; pass < passes; ++pass) {
        // Each run's first pass reads the source texture; later passes read the manager's input
        // texture for that pass, chaining passes through its buffers.
        const gpu::TextureObject in = pass == 0 ? sourceTexture.texture : manager.getInputTexture(pass);
        // The step doubles each pass and wraps every 12: pass 0 gives 1, pass 11 gives 2048, pass
        // 12 gives 1 again.
        const float step = static_cast<float>(1 << (pass % 12));
        launchNineFetch(*rt, s.width, s.height, in, manager.getOutputSurface(pass), step / s.width, step / s.height);
        check(rt->getLastError(), "launch");
        check(rt->streamSynchronize(nullptr), "sync");
      }
      // Each run's last array is copied into the output buffer before the next run re-initialises
      // the manager.
      if (!manager.copyFinalArrayToBuffer(nullptr, passes, output.pixels(), s.width, s.height,
                                          static_cast<int>(output.pitch)))
        std::abort();
    }
    // The final pass runs once per frame, after all three runs; the member form takes a non-const
    // pointer, hence the cast.
    if (!manager.applyFinalProcessing(nullptr, const_cast<SystemParameters*>(&p), source.pixels(), output.pixels(),
                                      s.width, s.height, static_cast<int>(source.pitch),
                                      static_cast<int>(output.pitch)))
      std::abort();
  }
  setFrameCounters(state, s, 16.0 * 9.0 * s.width * s.height);
}

// Names take the form "<runtime name>/<benchmark>/<WxH>". Real time is used and process CPU time
// is measured across all threads.
void registerAll(gpu::Runtime* rt) {
  const std::string prefix = rt->name();
  for (const Size& s : kSizes) {
    const std::string size = "/" + std::to_string(s.width) + "x" + std::to_string(s.height);
    auto reg = [&](const std::string& name, auto fn) {
      benchmark::RegisterBenchmark((prefix + "/" + name + size).c_str(), fn, rt, s)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->MeasureProcessCPUTime();
    };
    // textureFetch takes an extra flag, so small lambdas adapt it to the registered signature.
    reg("TextureFetch/centre", [](benchmark::State& st, gpu::Runtime* r, Size z) { textureFetch(st, r, z, true); });
    reg("TextureFetch/offcentre", [](benchmark::State& st, gpu::Runtime* r, Size z) { textureFetch(st, r, z, false); });
    reg("Copy/toArray", copyToArray);
    reg("Copy/fromArray", copyFromArray);
    reg("BufferManager/steady", bufferManagerSteady);
    reg("FinalPass", finalPass);
    reg("Frame/synthetic", syntheticFrame);
  }
}

}  // namespace

int main(int argc, char** argv) {
  registerAll(&gpu::cpuRuntime());
  // CUDA benchmarks are registered only when a CUDA runtime is returned, and it is warmed up
  // before any of them is registered.
  if (gpu::Runtime* cuda = gpu::cudaRuntime()) {
    cuda->warmUp();
    registerAll(cuda);
  } else {
    std::printf("CUDA benchmarks skipped: %s\n", gpu::cudaUnavailableReason());
  }
  std::printf("CPU backend threads: %d\n", gpu::CpuThreadPool::instance().threadCount());
  // All benchmarks are registered before Initialize, so the library's command-line filters can
  // select among them. An unrecognised argument exits with status 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
