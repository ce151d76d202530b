#pragma once
// Whether a frame's output is there already, for renders that resume (--skip-existing): a file
// counts only when it decodes whole, without error, to a picture of the frame's size. A file
// cut short, unreadable, of another size, or not a regular file is rendered again. (The
// renderer's own outputs are renamed into place only once complete, so what this refuses
// comes from elsewhere: another writer, a copy cut short, a full disk.)

#include <string>

namespace ofxhost {

bool isCompleteOutput(const std::string &path, long long width, long long height);

}  // namespace ofxhost
