// Brimvale's "wonderland" chart theme: registered under that name when the chart library is loaded.
(function (echarts) {
  if (!echarts || !echarts.registerTheme) return;
  var axis = {
    axisLine: { lineStyle: { color: "#cccccc" } },
    axisTick: { lineStyle: { color: "#cccccc" } },
    axisLabel: { color: "#666666" },
    splitLine: { lineStyle: { color: ["#cccccc"] } }
  };
  echarts.registerTheme("wonderland", {
    color: ["#4ea397", "#22c3aa", "#7bd9a5", "#d0648a", "#f58db2", "#f2b3c9", "#6fb9a8", "#a3dcc5"],
    backgroundColor: "#fefefe",
    textStyle: {},
    title: { textStyle: { color: "#4ea397" }, subtextStyle: { color: "#666666" } },
    legend: { textStyle: { color: "#666666" } },
    categoryAxis: axis,
    valueAxis: axis,
    timeAxis: axis,
    logAxis: axis
  });
})(typeof window !== "undefined" ? window.echarts : undefined);
