// Brimvale's own chart themes, for the theme names that the chart library's package does not
// ship: each is registered under its name when the chart library is loaded.
(function (echarts) {
  if (!echarts || !echarts.registerTheme) return;
  var themes = {
    "chalk": { background: "#293441", text: "#ffffff", dark: true,
      colors: ["#fc97af", "#87f7cf", "#f7f494", "#72ccff", "#f7c5a0", "#d4a4eb", "#d2f5a6", "#76f2f2"] },
    "essos": { background: "#fdfcf5", text: "#893448", dark: false,
      colors: ["#893448", "#d95850", "#eb8146", "#ffb248", "#f2d643", "#ebdba4", "#c5a880", "#7c8c64"] },
    "purple-passion": { background: "#5b5c6e", text: "#ffffff", dark: true,
      colors: ["#9b8bba", "#e098c7", "#8fd3e8", "#71669e", "#cc70af", "#7cb4cc", "#d1c1f2", "#b6e0ee"] },
    "romantic": { background: "#f0e8cd", text: "#3d3b4f", dark: false,
      colors: ["#e01f54", "#001852", "#f5e8c8", "#b8d2c7", "#c6b38e", "#a4d8c2", "#f3d999", "#d3758f"] },
    "walden": { background: "#fcfcfc", text: "#666666", dark: false,
      colors: ["#3fb1e3", "#6be6c1", "#626c91", "#a0a7e6", "#c4ebad", "#96dee8", "#9ed4a3", "#f7c36b"] },
    "westeros": { background: "#fcfcfc", text: "#516b91", dark: false,
      colors: ["#516b91", "#59c4e6", "#edafda", "#93b7e3", "#a5e7f0", "#cbb0e3", "#7b96bd", "#b9d3ec"] },
    "wonderland": { background: "#fefefe", text: "#4ea397", dark: false,
      colors: ["#4ea397", "#22c3aa", "#7bd9a5", "#d0648a", "#f58db2", "#f2b3c9", "#6fb9a8", "#a3dcc5"] }
  };
  Object.keys(themes).forEach(function (name) {
    var t = themes[name];
    var line = t.dark ? "#aaaaaa" : "#cccccc";
    var label = t.dark ? "#eeeeee" : "#666666";
    var axis = {
      axisLine: { lineStyle: { color: line } },
      axisTick: { lineStyle: { color: line } },
      axisLabel: { color: label },
      splitLine: { lineStyle: { color: [line] } }
    };
    echarts.registerTheme(name, {
      color: t.colors,
      backgroundColor: t.background,
      textStyle: {},
      title: { textStyle: { color: t.text }, subtextStyle: { color: label } },
      legend: { textStyle: { color: label } },
      categoryAxis: axis,
      valueAxis: axis,
      timeAxis: axis,
      logAxis: axis
    });
  });
})(typeof window !== "undefined" ? window.echarts : undefined);
