// Brimvale's "walden" chart theme: registered under that name when the chart library is loaded.
(function (echarts) {
  if (!echarts || !echarts.registerTheme) return;
  var axis = {
    axisLine: { lineStyle: { color: "#cccccc" } },
    axisTick: { lineStyle: { color: "#cccccc" } },
    axisLabel: { color: "#666666" },
    splitLine: { lineStyle: { color: ["#cccccc"] } }
  };
  echarts.registerTheme("walden", {
    color: ["#3fb1e3", "#6be6c1", "#626c91", "#a0a7e6", "#c4ebad", "#96dee8", "#9ed4a3", "#f7c36b"],
    backgroundColor: "#fcfcfc",
    textStyle: {},
    title: { textStyle: { color: "#666666" }, subtextStyle: { color: "#666666" } },
    legend: { textStyle: { color: "#666666" } },
    categoryAxis: axis,
    valueAxis: axis,
    timeAxis: axis,
    logAxis: axis
  });
})(typeof window !== "undefined" ? window.echarts : undefined);
