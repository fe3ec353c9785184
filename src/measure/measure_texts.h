// The measuring view's texts in both languages.
#pragma once

#include "core/common/text_pair.h"

namespace tonara::measure_text {

constexpr text_pair window_title{"Measuring view", "测量视图"};
constexpr text_pair time_axis{"Time (%1)", "时间 (%1)"};
constexpr text_pair sample_axis{"Sample", "采样点"};
constexpr text_pair value_axis{"Device units", "设备单位"};
constexpr text_pair percent_axis{"% of full scale", "满量程 %"};
constexpr text_pair order_axis{"Harmonic order", "谐波次数"};
constexpr text_pair hertz_axis{"Frequency (Hz)", "频率 (Hz)"};
constexpr text_pair level_axis{"Level (dB)", "电平 (dB)"};
constexpr text_pair linear_axis{"% of fund.", "基波 %"};

// Filled by measuring_view::time_readout in this order: point and value of cursor A, point and
// value of cursor B, their distance in time, and its reciprocal.
constexpr text_pair time_readout{"A: %1 = %2   B: %3 = %4   Δt = %5   1/Δt = %6",
                                 "A: %1 = %2   B: %3 = %4   Δt = %5   1/Δt = %6"};
// %1 is the sample's index and %2 its time with the unit; the result goes into %1 or %3 of
// time_readout.
constexpr text_pair time_point{"sample %1 (%2)", "采样点 %1 (%2)"};
// The lone percent sign after %4 is printed as it is, because QString::arg replaces only a sign
// followed by a number.
constexpr text_pair order_readout{"Order %1 (%2): %3, %4 %, phase %5°",
                                  "第 %1 次 (%2): %3, %4 %, 相位 %5°"};
constexpr text_pair orders_shown{"Orders shown:", "显示次数:"};
// %1 is the highest order the current record can show.
constexpr text_pair orders_all{"all (%1)", "全部 (%1)"};

constexpr text_pair minimum{"Minimum", "最小值"};
constexpr text_pair maximum{"Maximum", "最大值"};
constexpr text_pair mean{"Mean", "平均值"};
constexpr text_pair rms{"AC RMS", "交流有效值"};
constexpr text_pair crest_factor{"Crest factor", "峰值因数"};
constexpr text_pair thd{"THD", "总谐波失真"};
constexpr text_pair noise_floor{"Noise floor", "噪声底"};
constexpr text_pair periods{"Periods", "周期数"};
constexpr text_pair not_available{"n/a", "无"};
constexpr text_pair below_noise{"below noise", "低于噪声"};

// In a menu, the text after the tab is only displayed as the shortcut. The keys themselves are
// bound in measuring_view and measuring_plot, so a change must be made in both places.
constexpr text_pair export_view{"Export…\tCtrl+E", "导出…\tCtrl+E"};
constexpr text_pair export_spectrum{"Export spectrum data…\tCtrl+Shift+E", "导出频谱数据…\tCtrl+Shift+E"};
constexpr text_pair reset_zoom{"Reset zoom\tHome", "复位缩放\tHome"};
constexpr text_pair close_view{"Close\tEsc", "关闭\tEsc"};
constexpr text_pair export_title{"Export", "导出"};
// The file dialog splits the types at ";;". measuring_view::ask_and_export cuts four characters,
// dot included, from the chosen one, so each suffix here must have three letters.
constexpr text_pair export_filter{"PNG image (*.png);;SVG image (*.svg);;CSV data (*.csv)",
                                  "PNG 图像 (*.png);;SVG 图像 (*.svg);;CSV 数据 (*.csv)"};
constexpr text_pair export_filter_no_svg{"PNG image (*.png);;CSV data (*.csv)", "PNG 图像 (*.png);;CSV 数据 (*.csv)"};
// %1 is the suffix in lower case, without its dot.
constexpr text_pair unknown_type{"Unknown file type \"%1\": use .png, .svg or .csv",
                                 "未知文件类型 \"%1\": 请用 .png、.svg 或 .csv"};
constexpr text_pair no_svg{"This build cannot write SVG: use .png or .csv", "此版本不能写 SVG: 请用 .png 或 .csv"};
// %1 is the path and %2 the reason.
constexpr text_pair cannot_write{"Cannot write %1: %2", "无法写入 %1: %2"};
constexpr text_pair cannot_encode{"the image could not be encoded", "图像无法编码"};

} // namespace tonara::measure_text
