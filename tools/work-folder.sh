# Sourced by run.sh and the tools: the folder ./run.sh runs the program in (its working copy of
# data/, with the last choices, the ports folder and saved files). Outside the clone and its
# build trees, so neither `rm -rf build` nor a new clone touches a technician's files.
# TESSARIN_WORK names another folder.
work_folder=${TESSARIN_WORK:-${XDG_DATA_HOME:-$HOME/.local/share}/tessarin}
