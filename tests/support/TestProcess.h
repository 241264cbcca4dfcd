#pragma once

// The set-up every test process makes before its application object: the offscreen
// platform, the resource folder, SIGPIPE ignored and GoogleTest's own arguments.
void prepareTestProcess(int& argc, char** argv);
