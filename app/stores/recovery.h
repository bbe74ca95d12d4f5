#pragma once
// The start-up recovery: what start-up finishes before anything reads the
// data files.

// Removes what atomic writes killed before their rename left behind
// (temporary files of ours only), recovers an interrupted import or
// deletion, and removes the file of a letter whose add was killed before its
// index record was written.
void RecoverAtStartUp();
