// The recovery tool's entry: reads the command line into the run settings, opens the log,
// prints the run header, opens and locks the volume and runs the selected mode.
#ifndef KF_RUN_H
#define KF_RUN_H

// Fills gRun from the arguments, printing every error. 1 when the usage text is due.
int KF_ParseArgs(int argc, char** argv);
void KF_PrintUsage(void);
// The whole run; returns the exit code.
int KF_Main(int argc, char** argv);

#endif
