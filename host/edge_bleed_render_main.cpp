// edge_bleed_render: the command-line host. Renders frames of an OpenFX bundle's image effect
// (the first, or the one --plugin names) from picture files of any format OpenImageIO reads
// into files of any format it writes, or lists a bundle's plug-ins with their contexts, clips
// and parameters (--list).
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "host/AtomicOutputFile.h"
#include "host/Bundle.h"
#include "host/HostError.h"
#include "host/ParamDescription.h"
#include "host/RenderCommand.h"
#include "host/RenderCommandLine.h"

namespace {

// Writes the usage to the stream it is given. main sends it to stderr after an empty or rejected
// command line, and to stdout for a help request.
void printUsage(std::ostream &out) {
  out << "usage: edge_bleed_render --list <bundle>\n"
         "       edge_bleed_render <bundle> [--plugin ID] [--context NAME] [--input CLIP=FILE...]\n"
         "                         [--size WxH | --like FILE] [--preset NAME] [--set PARAM=VALUE...]\n"
         "                         [--frame N | --frames LIST] --output FILE [--skip-existing]\n"
         "                         [--exr-type half|float] [--exr-compression NAME] [--max-pixels COUNT[,SIDE]]\n"
         "                         [--threads N] [--cuda] [--quiet] [--print-frames]\n"
         "                         [--render-scale S] [--pixel-aspect P] [--resize-inputs]\n"
         "  --list <bundle>     print the plug-ins of an OpenFX bundle (.ofx.bundle folder or .ofx binary),\n"
         "                      with their contexts, clips and parameters\n"
         "  --plugin ID         render the plug-in of this identifier (default: the bundle's first\n"
         "                      image effect)\n"
         "  --context NAME      render in this context: general, filter, generator, transition, paint\n"
         "                      or retimer (default: the first of these the plug-in supports)\n"
         "  --input CLIP=FILE   picture for an input clip (EXR, DPX, TIFF, PNG, JPEG or any format\n"
         "                      OpenImageIO reads); FILE may hold a frame pattern such as src.%04d.exr,\n"
         "                      whose other frames feed effects that read several frames\n"
         "  --size WxH          the project's frame, for generators and effects without inputs\n"
         "                      (default: the display window of the Source input, else the first input)\n"
         "  --like FILE         the project's frame from a picture file's display window; the output\n"
         "                      also takes its display window and metadata\n"
         "  --preset NAME       apply a factory or user preset by name (factory first when both\n"
         "                      have it) before any --set, which then adjusts it\n"
         "  --set PARAM=VALUE   parameter by name: a number, true/false, a choice label or index,\n"
         "                      or comma-separated numbers for colours and vectors\n"
         "  --frame N           render frame N; --frames LIST renders a frame list: 1-100, 1-100x2 (every\n"
         "                      second frame), 1-10,20,30-40, negative frames too; each frame once, in\n"
         "                      increasing order (default: the effect's time domain, else the frames of\n"
         "                      the input sequences, else 1)\n"
         "  --output FILE       format by extension (.exr, .dpx, .tif, .png, .jpg, ...); a range needs a\n"
         "                      frame pattern (out.%04d.exr); files are replaced only once complete;\n"
         "                      the picture covers the effect's region of definition\n"
         "  --skip-existing     leave frames whose output file is already a complete picture of the\n"
         "                      frame's size (it decodes whole); others are rendered (resumes a render)\n"
         "  --exr-type T        OpenEXR pixels as half or float (default: half when the Source file\n"
         "                      holds half pixels, else float)\n"
         "  --exr-compression C none, rle, zips, zip (default), piz, pxr24, b44, b44a, dwaa or dwab\n"
         "  --max-pixels N[,S]  refuse input pictures of more than N pixels (default 268435456 = 2^28)\n"
         "                      or more than S pixels on a side (default 16384), checked before\n"
         "                      any pixel memory is allocated\n"
         "  --render-scale S    render a proxy: inputs resized by S (0 < S <= 1) as a host resizes them,\n"
         "                      the output at the scaled size\n"
         "  --pixel-aspect P    the pixels' width over their height (default: the Source file's\n"
         "                      PixelAspectRatio, else 1)\n"
         "  --resize-inputs     resize inputs whose display window differs from the project's to it (as a\n"
         "                      Reformat does); without it such an input stops the renderer\n"
         "  --threads N         render on N threads (default: SLURM_CPUS_PER_TASK when set, else every CPU)\n"
         "  --cuda              render with CUDA enabled (pictures in GPU memory)\n"
         "  --quiet             no progress lines (neither the frame lines nor the plug-in's progress)\n"
         "  --print-frames      print the frames of --frame/--frames, each with its output file\n"
         "                      (FRAME<tab>FILE), and render nothing\n"
         "An OpenEXR data window is the picture's bounds in its display window; the output file holds\n"
         "the effect's region of definition in the project's display window.\n"
         "Each clip gets the pixel depth (float, 16-bit or 8-bit) and components (RGBA or Alpha) the\n"
         "plug-in asks for; pictures are converted from and to the files' float RGBA. A plug-in that\n"
         "takes none of these fails with an error. Progress a plug-in reports while rendering shows as\n"
         "\"frame N: MESSAGE P%\" lines.\n";
}

// Returns the exit status: 0 when printPluginList reports success, and 1 when it reports failure
// or opening the bundle throws HostError. Exceptions of other types are not caught here and leave
// the function.
int listBundle(const std::string &path) {
  try {
    // The bundle is owned by this unique_ptr and released when the function returns, including on
    // the error path.
    std::unique_ptr<ofxhost::Bundle> bundle = ofxhost::Bundle::open(path);
    return ofxhost::printPluginList(std::cout, *bundle) ? 0 : 1;
  } catch (const ofxhost::HostError &e) {
    std::cerr << "error: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace

// Exit statuses: 2 for an empty or unparsable command line, 0 for a help request, listBundle's 0
// or 1 for --list, and otherwise whatever runRenderCommand returns.
int main(int argc, char **argv) {
  // Before any thread exists, so that every thread leaves the signals to the cleanup thread.
  ofxhost::removeTemporaryFilesOnSignals();
  // argv[0], the program path, is skipped, so an invocation with no options gives an empty vector.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // A bare invocation is treated like a command line error: the usage goes to stderr and the
  // status is 2.
  if (arguments.empty()) {
    printUsage(std::cerr);
    return 2;
  }
  ofxhost::RenderRequest request;
  try {
    // parseRenderCommandLine reports a bad option by throwing HostError, which is turned into the
    // error line, the usage and status 2. Other exception types are not caught here.
    request = ofxhost::parseRenderCommandLine(arguments);
  } catch (const ofxhost::HostError &e) {
    std::cerr << "error: " << e.what() << "\n";
    printUsage(std::cerr);
    return 2;
  }
  // Help is checked before list and render, so a parsed request with help set prints only the
  // usage and exits with 0.
  if (request.help) {
    printUsage(std::cout);
    return 0;
  }
  // Listing needs only the bundle path; the rendering fields of the request are not used on this
  // path.
  if (request.list) return listBundle(request.bundle);
  // A terminal that understands rewriting a line: the progress is one line updated in place.
  const char *term = std::getenv("TERM");
  // In-place progress rewriting is turned on only when stdout is a terminal, TERM is set, and TERM
  // is not "dumb". Output to a file or pipe, or a missing TERM, passes false to runRenderCommand.
  const bool terminal = isatty(STDOUT_FILENO) == 1 && term != nullptr && std::strcmp(term, "dumb") != 0;
  // The request, both streams and the terminal flag go to runRenderCommand, whose result is the
  // process's exit status.
  return ofxhost::runRenderCommand(request, std::cout, std::cerr, terminal);
}
