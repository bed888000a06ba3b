# The framework's child process (JUCE 7.0.5, Linux) builds the program's
# argument list in the child, between fork and exec: the list grows on the
# heap. A forked child holds only the thread that forked; when another thread
# held the allocator's lock at that moment (the audio engine, a plug-in, the
# sanitizers' own allocator), nobody is left to release it, and the child
# waits for it forever: a plug-in scan that never ends, an orphaned process
# spinning at full load. The mend builds the list before the fork, so that the
# child does nothing but system calls (open, dup2, close, execvp) before its
# program replaces it.
set(kestrum_child_prepare_old [=[        int pipeHandles[2] = {};
]=])
set(kestrum_child_prepare_new [=[        // Built before the fork: a forked child may not touch the heap.
        Array<char*> argv;

        for (auto& arg : arguments)
            if (arg.isNotEmpty())
                argv.add (const_cast<char*> (arg.toRawUTF8()));

        argv.add (nullptr);
        const auto* const exePath = exe.toRawUTF8();

        int pipeHandles[2] = {};
]=])

set(kestrum_child_exec_old [=[                close (pipeHandles[1]);

                Array<char*> argv;

                for (auto& arg : arguments)
                    if (arg.isNotEmpty())
                        argv.add (const_cast<char*> (arg.toRawUTF8()));

                argv.add (nullptr);

                execvp (exe.toRawUTF8(), argv.getRawDataPointer());
                _exit (-1);]=])
set(kestrum_child_exec_new [=[                close (pipeHandles[1]);

                execvp (exePath, argv.getRawDataPointer());
                _exit (-1);]=])

kestrum_mend_juce_file(juce_core native/juce_posix_SharedCode.h
    kestrum_child_prepare_old kestrum_child_prepare_new
    kestrum_child_exec_old kestrum_child_exec_new)
