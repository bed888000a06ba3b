# The framework's Linux window (JUCE 7.0.5) draws through images in System V
# shared memory, which it marks for removal only in the image's destructor. A
# program that is killed or crashes leaves each of its window images behind,
# 1 to 4 MB apiece, held by the system until it restarts: a machine that has
# had the program crash a few hundred times runs short of memory. The segments
# are also made readable and writable by every user of the machine.
#
# The mend marks each segment for removal as soon as the display server has
# attached it, so the system frees it when both sides have let go however the
# program ends, and makes the segments the user's own (the display server
# checks the user's rights on a local connection; where it cannot, the
# framework's own check fails the same way and draws without shared memory).
# An image whose attach failed gives its segment back at once.

# Both places that make a segment (the framework's check for shared memory
# and each window image) give it these rights; the mend replaces every one.
set(kestrum_shm_rights_old "IPC_CREAT | 0777)")
set(kestrum_shm_rights_new "IPC_CREAT | 0600)")

set(kestrum_shm_attach_old [=[                            if (X11Symbols::getInstance()->xShmAttach (display, &segmentInfo) != 0)
                                usingXShm = true;
                            else
                                jassertfalse;]=])
set(kestrum_shm_attach_new [=[                            if (X11Symbols::getInstance()->xShmAttach (display, &segmentInfo) != 0)
                            {
                                usingXShm = true;

                                // Once the server holds the segment it may be
                                // marked for removal: the system frees it when
                                // both sides have let go, even if this process
                                // is killed before its destructor runs.
                                X11Symbols::getInstance()->xSync (display, False);
                                shmctl (segmentInfo.shmid, IPC_RMID, nullptr);
                            }
                            else
                            {
                                jassertfalse;
                                shmdt (segmentInfo.shmaddr);
                                shmctl (segmentInfo.shmid, IPC_RMID, nullptr);
                            }]=])

kestrum_mend_juce_file(juce_gui_basics native/x11/juce_linux_XWindowSystem.cpp
    kestrum_shm_rights_old kestrum_shm_rights_new
    kestrum_shm_attach_old kestrum_shm_attach_new)
