#pragma once
// The application's entry: runs Penwright on the installed PC until Quit.
int RunPenwright();
