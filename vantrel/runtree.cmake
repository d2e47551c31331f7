# PLACEHOLDER runnable tree, until the data generator fills it: an empty
# DATA folder with a plain 9 x 9 board, and a configuration file with the
# game's keys. Existing files are left alone, so a run's saved settings
# survive a new configure.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/DATA)
if(NOT EXISTS ${CMAKE_BINARY_DIR}/DATA/board.txt)
  set(rows "")
  foreach(i RANGE 1 9)
    string(APPEND rows "1 1 1 1 1 1 1 1 1\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/DATA/board.txt "9 9\n${rows}")
endif()
if(NOT EXISTS ${CMAKE_BINARY_DIR}/vantrel.cfg)
  file(WRITE ${CMAKE_BINARY_DIR}/vantrel.cfg
    "n_colors = 6\n"
    "start_n_punktes = 25\n"
    "start_x = 4\n"
    "start_y = 4\n"
    "cell_size_x = 30\n"
    "cell_size_y = 30\n"
    "board_x = 130\n"
    "board_y = 30\n"
    "music = 1\n"
    "snd_volume = 80\n"
    "best_result = 0\n"
    "share_image = 0\n")
endif()
