// Brimvale's "romantic" chart theme: registered under that name when the chart library is loaded.
(function (echarts) {
  if (!echarts || !echarts.registerTheme) return;
  var axis = {
    axisLine: { lineStyle: { color: "#cccccc" } },
    axisTick: { lineStyle: { color: "#cccccc" } },
    axisLabel: { color: "#666666" },
    splitLine: { lineStyle: { color: ["#cccccc"] } }
  };
  echarts.registerTheme("romantic", {
    color: ["#e01f54", "#001852", "#f5e8c8", "#b8d2c7", "#c6b38e", "#a4d8c2", "#f3d999", "#d3758f"],
    backgroundColor: "#f0e8cd",
    textStyle: {},
    title: { textStyle: { color: "#3d3b4f" }, subtextStyle: { color: "#666666" } },
    legend: { textStyle: { color: "#666666" } },
    categoryAxis: axis,
    valueAxis: axis,
    timeAxis: axis,
    logAxis: axis
  });
})(typeof window !== "undefined" ? window.echarts : undefined);
