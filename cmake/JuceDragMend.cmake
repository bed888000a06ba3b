# The framework's drag and drop (JUCE 7.0.5) keeps a drag listed as running
# after its button is released and its drop delivered, until the drag image's
# 200 ms timer notices that the button is up. Until then a new drag from the
# same source is refused without a word (startDragging returns at once), and
# code that asks isDragAndDropActive() before starting a drag starts none:
# a tool dragged to the cue tree again right after a drop, or a second drop
# made while a busy machine delays the timer, is lost.
#
# The mend ends the drag when its release has been handled: the drag image
# goes at once (its fade-out runs on in the framework's stand-in picture, as
# before), so the next press on the same source starts a new drag.
set(kestrum_drag_end_old [=[            if (finalTarget != nullptr)
            {
                currentlyOverComp = nullptr;
                finalTarget->itemDropped (details);
            }

            // careful - this object could now be deleted..
        }
    }]=])
set(kestrum_drag_end_new [=[            const SafePointer<Component> stillHere (this);

            if (finalTarget != nullptr)
            {
                currentlyOverComp = nullptr;
                finalTarget->itemDropped (details);
            }

            // careful - this object could now be deleted..
            // The drag has ended: listed any longer, it would refuse the next
            // drag from the same source until the timer found the button up.
            if (stillHere != nullptr)
                deleteSelf();
        }
    }]=])

kestrum_mend_juce_file(juce_gui_basics mouse/juce_DragAndDropContainer.cpp
    kestrum_drag_end_old kestrum_drag_end_new)
