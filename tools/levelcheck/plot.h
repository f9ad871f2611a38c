#pragma once
// Draws the difficulty curve of a level sequence as a PNG: one panel per figure, the
// level number along the bottom, and a marked line where a feature first appears.
#include <filesystem>
#include <string>
#include <vector>

struct PlotSeries {
  std::string title;     // drawn above the panel
  double low = 0, high = 1;  // the panel's value range
  std::vector<double> values;  // one per level; a negative value leaves a gap
};

struct PlotMark {
  int level = 1;  // 1-based
  std::string label;
};

// Throws std::runtime_error naming the file when it cannot be written.
void WritePlot(const std::filesystem::path& file, const std::string& title, const std::vector<PlotSeries>& series,
               const std::vector<PlotMark>& marks);
