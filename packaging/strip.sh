#!/bin/sh
# The package's strip, as Debian's own packages are stripped: besides the
# symbols, the compilers' names (.comment) and the .note section.
exec strip --remove-section=.comment --remove-section=.note "$@"
